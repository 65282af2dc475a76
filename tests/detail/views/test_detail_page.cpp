#include "ViewSupport.h"

// The detail page loaded from QML and driven like a person would.
namespace {

class DetailPageTest : public ViewTest {};

TEST_F(DetailPageTest, ThePageOfATitleComesUp) {
    store->setEntries(library(3));
    QQuickItem* page = load("import Vantile.Detail\nDetailView { entryID: \"t1\" }");
    ASSERT_TRUE(page);
    EXPECT_TRUE(find(QStringLiteral("detailScroll")));
}

} // namespace
