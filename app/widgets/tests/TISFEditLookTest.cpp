/*
 * Tests what the user sees of the edit: focus and error colours, the attached label, the lookup
 * list, values kept in an INI file and pasting from the context menu. LookWindow places the edit
 * at a known position beside a second field, and tests move the focus between the two to trigger
 * the changes. Colours are read from the palette, so nothing depends on painting.
 */
#include "TISFEdit.h"
#include "TListHintWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "IniFile.h"
#include "WidgetTestSupport.h"

namespace
{

class LookWindow
{
  public:
    LookWindow()
    {
        window = std::make_unique<QWidget>();
        edit = new TISFEdit(window.get());
        edit->setObjectName("EditNome");
        edit->setGeometry(100, 40, 120, 21);
        next = new QLineEdit(window.get());
        next->move(100, 90);
        window->resize(300, 140);
        window->show();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
        // The focus starts on the other field, so tests first see the edit in its normal colours.
        next->setFocus();
    }
    QColor Background() const { return edit->palette().color(QPalette::Base); }
    QColor FontColor() const { return edit->palette().color(QPalette::Text); }
    std::unique_ptr<QWidget> window;
    TISFEdit* edit;
    QLineEdit* next;
};

TEST(TISFEditLook, FocusColourComesAndGoes)
{
    LookWindow w;
    const QColor normal = w.Background();
    w.edit->SetFocusColor(Qt::yellow);
    w.edit->setFocus();
    EXPECT_EQ(w.Background(), QColor(Qt::yellow));
    w.next->setFocus();
    EXPECT_EQ(w.Background(), normal);

    w.edit->setFocus();
    // A colour set while the edit has the focus becomes the new normal colour, and must be the one
    // that returns when the focus leaves.
    w.edit->SetColor(Qt::cyan);
    w.next->setFocus();
    EXPECT_EQ(w.Background(), QColor(Qt::cyan));
}

TEST(TISFEditLook, ErrorColoursFollowValidation)
{
    LookWindow w;
    w.edit->SetShowError(true);
    w.edit->SetFocusColor(Qt::yellow);
    w.edit->OnValueValidate = [](QObject*, const QString& v, bool& valid) { valid = !v.contains('x'); };
    w.edit->setFocus();
    TypeText(w.edit, "ax");
    EXPECT_TRUE(w.edit->InError());
    // The error colours win over the focus colour. Once Backspace leaves the valid "a", yellow
    // returns because the edit still has the focus.
    EXPECT_EQ(w.Background(), QColor(Qt::red));
    EXPECT_EQ(w.FontColor(), QColor(Qt::white));
    QTest::keyClick(w.edit, Qt::Key_Backspace);
    EXPECT_FALSE(w.edit->InError());
    EXPECT_EQ(w.Background(), QColor(Qt::yellow));
    w.next->setFocus();
    EXPECT_NE(w.Background(), QColor(Qt::yellow));
}

TEST(TISFEditLook, LabelPositions)
{
    LookWindow w;
    w.edit->SetLabelCaption("Nome:");
    ASSERT_NE(w.edit->EditLabel(), nullptr);
    QLabel* label = w.edit->EditLabel();
    // A fixed height makes the centred position predictable: (21 - 13) / 2 = 4 pixels below the
    // top of the edit.
    label->setFixedHeight(13);
    w.edit->SetLabelPosition(TLabelPosition::lpLeftCenter);
    EXPECT_EQ(label->y(), 40 + 4);
    // The text of the label ends two pixels before the left side of the edit, at 100.
    EXPECT_EQ(label->x() + label->fontMetrics().horizontalAdvance("Nome:") + 2, 100);
    w.edit->SetLabelPosition(TLabelPosition::lpTopLeft);
    // QRect::bottom() is the last row inside the label, so 1 is added to reach its edge and 2 for
    // the gap.
    EXPECT_EQ(label->geometry().bottom() + 1 + 2, 40);
    EXPECT_EQ(label->x(), 100);
    w.edit->SetLabelPosition(TLabelPosition::lpRightTop);
    EXPECT_EQ(label->x(), 100 + 120 + 2);
    EXPECT_EQ(label->buddy(), w.edit);
}

TEST(TISFEditLook, LookupListOffersMatchesSorted)
{
    LookWindow w;
    w.edit->Lookup().Enabled = true;
    w.edit->Lookup().DisplayList = {"Alpha", "Alfa", "Beta"};
    w.edit->setFocus();
    TypeText(w.edit, "a");
    // One letter is not enough to open the list. The window may not have been created yet, hence
    // the null test.
    EXPECT_TRUE(!w.edit->LookupWindow() || !w.edit->LookupWindow()->isVisible());
    TypeText(w.edit, "l");
    ASSERT_TRUE(w.edit->LookupWindow() && w.edit->LookupWindow()->isVisible());
    QListWidget* list = w.edit->LookupWindow()->ListControl();
    // Matching ignores case, so "al" finds Alpha and Alfa but not Beta. They are listed in sorted
    // order, not in that of DisplayList.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Alfa");
    EXPECT_EQ(list->item(1)->text(), "Alpha");
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(w.edit, Qt::Key_Return);
    EXPECT_EQ(w.edit->Text(), "Alfa");
    EXPECT_EQ(w.edit->selectedText(), "Alfa");
    EXPECT_FALSE(w.edit->LookupWindow()->isVisible());
}

TEST(TISFEditLook, LookupMultiAppendsWithSeparator)
{
    LookWindow w;
    w.edit->Lookup().Enabled = true;
    w.edit->Lookup().Multi = true;
    w.edit->Lookup().DisplayList = {"two", "three"};
    // Entries pair up by index: "two" is shown and "2" is inserted. "three" has no value of its
    // own.
    w.edit->Lookup().ValueList = {"2"};
    w.edit->setFocus();
    TypeText(w.edit, "one;tw");
    QTest::keyClick(w.edit, Qt::Key_Return);
    // Only the part after the last separator is completed: "one;" stays, "tw" becomes "2", and a
    // new ";" follows, with the cursor after it at 6.
    EXPECT_EQ(w.edit->Text(), "one;2;");
    EXPECT_EQ(w.edit->cursorPosition(), 6);
}

TEST(TISFEditLook, PersistenceWritesAndReadsTheIniFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("pdv.ini");
    {
        // The inner block destroys the edit before the file is read. The test makes no save call
        // of its own, so the values must be written by then.
        LookWindow w;
        w.edit->Persistence().Enable = true;
        w.edit->Persistence().Key = ini;
        w.edit->Lookup().Enabled = true;
        w.edit->Lookup().History = true;
        w.edit->Lookup().DisplayList = {"a", "b", "c", "d", "e"};
        w.edit->Lookup().ValueList = {"1", "2", "3"};
        w.edit->SetText("valor salvo");
    }
    platform::TIniFile file(ini.toStdString());
    EXPECT_EQ(file.ReadString("EditNome", "EditNome", ""), "valor salvo");
    // Entries are numbered from 1. There are five display texts but three values, so LOOKUPVAL4
    // must not exist.
    EXPECT_EQ(file.ReadInteger("EditNome", "LOOKUPCOUNT", 0), 5);
    EXPECT_EQ(file.ReadString("EditNome", "LOOKUPDISPL5", ""), "e");
    EXPECT_EQ(file.ReadString("EditNome", "LOOKUPVAL3", ""), "3");
    EXPECT_FALSE(file.ValueExists("EditNome", "LOOKUPVAL4"));

    // The object name serves as section and key in the file, so this second edit finds the values
    // through the same "EditNome".
    LookWindow again;
    again.edit->Persistence().Enable = true;
    again.edit->Persistence().Key = ini;
    again.edit->Lookup().Enabled = true;
    again.edit->Lookup().History = true;
    again.edit->LoadPersist();
    EXPECT_EQ(again.edit->Text(), "valor salvo");
    EXPECT_EQ(again.edit->Lookup().DisplayList.size(), 5);
    EXPECT_EQ(again.edit->Lookup().ValueList, QStringList({"1", "2", "3"}));
}

TEST(TISFEditLook, ContextMenuPasteIsFiltered)
{
    LookWindow w;
    w.edit->SetEditType(TAdvEditType::etNumeric);
    // The qualified call goes straight to QLineEdit, past any setText of the edit's own.
    w.edit->QLineEdit::setText("5");
    w.edit->setFocus();
    w.edit->end(false);
    QGuiApplication::clipboard()->setText("12a");
    // Opens the edit's context menu and triggers its paste action.
    auto pasteFromMenu = [&w] {
        bool sawPaste = false;
        // The callback has to be queued first: sendEvent returns only after the menu has closed,
        // and `sawPaste` is a local that must still be alive when it is set.
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) {
                    for (QAction* action : menu->actions())
                        if (action->text().endsWith(
                                QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText))) {
                            sawPaste = true;
                            // trigger() does nothing on a disabled action, so it is enabled first
                            // and the filter of the edit alone decides.
                            action->setEnabled(true);
                            action->trigger();
                        }
                    menu->close();
                }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w.edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w.edit, &event);
        return sawPaste;
    };
    EXPECT_TRUE(pasteFromMenu());
    // The letter makes the numeric edit refuse the whole clipboard text, not just the "a";
    // otherwise digits would have been added to the 5.
    EXPECT_EQ(w.edit->text(), "5");
    QGuiApplication::clipboard()->setText("34");
    EXPECT_TRUE(pasteFromMenu());
    // An accepted paste replaces the text, even with the cursor at the end: "34", not "534".
    EXPECT_EQ(w.edit->text(), "34");
}

} // namespace
