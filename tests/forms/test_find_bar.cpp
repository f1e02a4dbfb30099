#include "Program.h"

#include <forms/FindBar.h>

#include <QApplication>

#include <gmock/gmock.h>

namespace {

class FindBar : public testing_support::Program {
protected:
    void SetUp() override {
        library("Теги.txt", "a\r\n");
        startShown();
        memo = Form1->Memo2;
        bar = Form1->findChild<TFindBar*>("FindBar");
        ASSERT_NE(bar, nullptr);
        memo->setFocus();
    }
    vcl::TMemo* memo = nullptr;
    TFindBar* bar = nullptr;
};

TEST_F(FindBar, Debug) {
    memo->Text = "один два";
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), bar->FindEdit);
    printf("bar %d,%d %dx%d\n", bar->x(), bar->y(), bar->width(), bar->height());
}

} // namespace
