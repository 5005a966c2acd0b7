/*
 * Tests the edit with a button at its right side, first alone and then bound to a dataset field.
 * ButtonWindow puts either kind of edit in an active window beside a second field that can take
 * the focus, and BoundEdit adds a one-row dataset and its source. Typing moves the dataset to edit
 * state, leaving the edit writes the field, and a changed field comes back as text.
 */
#include "TISFEditBtn.h"
#include "TISFdbEditBtn.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "WidgetTestSupport.h"

namespace
{

// The window owns both edits through their Qt parent. `next` is there to take the focus away,
// which makes the edit under test write its value.
template <typename Edit> struct ButtonWindow {
    ButtonWindow()
    {
        window = std::make_unique<QWidget>();
        edit = new Edit(window.get());
        edit->setGeometry(20, 20, 120, 24);
        next = new QLineEdit(window.get());
        next->move(20, 60);
        window->show();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
        edit->setFocus(Qt::OtherFocusReason);
    }
    std::unique_ptr<QWidget> window;
    Edit* edit;
    QLineEdit* next;
};

TEST(TISFEditBtn, F4ClicksTheButtonWithoutCtrlOrAlt)
{
    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    } cases[] = {
        {"F4", Qt::NoModifier, 1},
        {"Ctrl+F4", Qt::ControlModifier, 0},
        {"Alt+F4", Qt::AltModifier, 0},
        {"Shift+F4", Qt::ShiftModifier, 1},
    };
    for (const auto& c : cases) {
        // A new window for each case starts with no key state or clicks left from the one before.
        ButtonWindow<TISFEditBtn> w;
        int clicks = 0;
        w.edit->OnClickBtn = [&](QObject*) { ++clicks; };
        QTest::keyClick(w.edit, Qt::Key_F4, c.modifiers);
        EXPECT_EQ(clicks, c.clicks) << c.name;
    }
}

TEST(TISFEditBtn, ButtonWidthAndClick)
{
    ButtonWindow<TISFEditBtn> w;
    EXPECT_EQ(w.edit->ButtonCaption(), "...");
    w.edit->SetButtonWidth(24);
    EXPECT_EQ(w.edit->Button()->width(), 24);
    // The text stops one pixel short of the button: 24 + 1 = 25.
    EXPECT_EQ(w.edit->textMargins().right(), 25);
    EXPECT_LE(w.edit->Button()->geometry().right(), w.edit->width());

    int clicks = 0;
    w.edit->OnClickBtn = [&](QObject*) { ++clicks; };
    // The focus is moved away first, so the check below shows that the click brings it back to the
    // edit.
    w.next->setFocus();
    QTest::mouseClick(w.edit->Button()->Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(w.edit->hasFocus());

    w.edit->SetReadOnly(true);
    EXPECT_FALSE(w.edit->Button()->Button()->isEnabled());
}

TEST(TISFEditBtn, EditorDisabledTakesNoTyping)
{
    ButtonWindow<TISFEditBtn> w;
    w.edit->SetEditorEnabled(false);
    int clicks = 0;
    w.edit->OnClickBtn = [&](QObject*) { ++clicks; };
    TypeText(w.edit, "abc");
    QTest::keyClick(w.edit, Qt::Key_F4);
    // Pasting is called directly because it does not pass through the key events tested above.
    w.edit->DoPaste();
    EXPECT_EQ(w.edit->text(), "");
    EXPECT_EQ(clicks, 0);
}

// A one-row dataset with an integer and a text field.
struct BoundEdit {
    BoundEdit(TAdvEditType type, const QString& field)
    {
        dataSet.SetFields({{"QTDE", QMetaType::Int, 0, false}, {"NOME", QMetaType::QString, 20, false}});
        dataSet.Open();
        dataSet.Insert();
        dataSet.Post();
        source.SetDataSet(&dataSet);
        w.edit->SetEditType(type);
        w.edit->SetDataSource(&source);
        w.edit->SetDataField(field);
    }
    // The window is declared last and so destroyed first: the edit is gone before the source and
    // dataset it is bound to.
    TDataSet dataSet;
    TDataSource source;
    ButtonWindow<TISFdbEditBtn> w;
};

TEST(TISFdbEditBtn, ShowsEditsAndWritesBackTheField)
{
    BoundEdit b(TAdvEditType::etNumeric, "QTDE");
    EXPECT_EQ(b.w.edit->Text(), "0");
    // Showing the value must not start an edit; only the typing below does.
    EXPECT_EQ(b.dataSet.State(), TDataSetState::dsBrowse);
    b.w.edit->selectAll();
    TypeText(b.w.edit, "42");
    EXPECT_EQ(b.dataSet.State(), TDataSetState::dsEdit);
    // Leaving the edit writes the text to the field, so 42 is there before Post.
    b.w.next->setFocus();
    EXPECT_EQ(b.dataSet.FieldValue("QTDE").toInt(), 42);
    b.dataSet.Post();
    EXPECT_EQ(b.dataSet.FieldValue("QTDE").toInt(), 42);

    b.dataSet.Edit();
    b.dataSet.SetFieldValue("QTDE", 7);
    EXPECT_EQ(b.w.edit->Text(), "7");
}

TEST(TISFdbEditBtn, ClearOnInsertAndReadOnly)
{
    BoundEdit b(TAdvEditType::etString, "NOME");
    b.dataSet.Edit();
    b.dataSet.SetFieldValue("NOME", "ANTERIOR");
    b.dataSet.Post();
    b.w.edit->SetClearOnInsert(true);
    b.dataSet.Insert();
    EXPECT_EQ(b.w.edit->Text(), "");
    b.dataSet.Cancel();
    EXPECT_EQ(b.w.edit->Text(), "ANTERIOR");
    // The limit comes from the size of 20 given to NOME in BoundEdit.
    EXPECT_EQ(b.w.edit->maxLength(), 20);

    b.w.edit->SetReadOnly(true);
    // The cursor goes to the end with nothing selected, so an accepted X would show as
    // "ANTERIORX".
    b.w.edit->end(false);
    TypeText(b.w.edit, "X");
    EXPECT_EQ(b.w.edit->Text(), "ANTERIOR");
    EXPECT_EQ(b.dataSet.State(), TDataSetState::dsBrowse);
}

TEST(TISFdbEditBtn, NumericFieldRefusesLetters)
{
    // The edit type allows any text, so it is the integer field that refuses the "a".
    BoundEdit b(TAdvEditType::etString, "QTDE");
    b.w.edit->selectAll();
    TypeText(b.w.edit, "1a2");
    EXPECT_EQ(b.w.edit->Text(), "12");
}

} // namespace
