import QtQuick
import Vantile.Design

// The film grain over the backdrop: white specks at 0.7 in the dark appearance, black at 0.5 in
// the light. With a `backing` colour it also fills itself with that colour under the grain.
// Takes no pointer input.
GrainLayer {
    lightGrain: Theme.dark
    strength: Theme.dark ? 0.7 : 0.5
}
