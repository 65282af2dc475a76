import QtQuick
import Vantile.Design

// The film grain over the backdrop: white specks at 0.7 in the dark appearance, black at 0.5 in
// the light. Takes no pointer input.
GrainLayer {
    lightGrain: Theme.dark
    opacity: Theme.dark ? 0.7 : 0.5
}
