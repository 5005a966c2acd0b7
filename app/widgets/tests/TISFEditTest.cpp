/*
 * Drives a TISFEdit in a shown window by key presses, clipboard pastes and direct setter calls,
 * and checks the text, caret, focus and values that result. Two readings of the content run
 * through the tests: text() is what the window shows, prefix and suffix included, while Text() is
 * the value without them. Starting text is often put in with QLineEdit::setText, because the
 * edit's own SetText formats by type and turns an empty text into "0" for numeric types. The table
 * tests build a new EditWindow for each row, so no setting carries over to the next.
 */
#include "TISFEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

#include <functional>
#include <memory>

namespace
{

// A window with the edit under test and a second control to receive the focus.
class EditWindow
{
  public:
    // The window is shown and made active before the edit asks for the focus, since a widget holds
    // the keyboard focus only in the active window. The tests' hasFocus checks depend on this
    // order.
    EditWindow()
    {
        window = std::make_unique<QWidget>();
        edit = new TISFEdit(window.get());
        edit->setObjectName("EditTeste");
        // Created after the edit, so it follows it in Qt's default tab order; the tests that move
        // the focus on expect to land here.
        next = new QLineEdit(window.get());
        edit->move(80, 40);
        next->move(80, 80);
        window->resize(300, 140);
        window->show();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
        edit->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // Owns both controls as their Qt parent, so the two raw pointers are valid only as long as
    // this window.
    std::unique_ptr<QWidget> window;
    TISFEdit* edit;
    QLineEdit* next;
};

struct TypingCase {
    const char* name;
    TAdvEditType type;
    std::function<void(TISFEdit&)> setup; // settings and the starting value
    const char* keys;
    const char* windowText;
    // Counted from the start of the window text, so a prefix counts too: "R$ ab" ends at 5.
    int caret; // -1: not checked
};

TEST(TISFEditTyping, FiltersEachTypedCharacter)
{
    // The caret shows how a result came about. In "1,2,3" the second separator adds nothing but
    // moves the caret from 3 back to 2, just after the first one, so the 3 lands before the 2 and
    // gives "1,32" with the caret at 3. In "1234567" the two grouping dots push the caret from 7
    // to 9.
    const TypingCase cases[] = {
        {"numeric drops letters and minus", TAdvEditType::etNumeric, [](TISFEdit&) {}, "1a2-3", "123", 3},
        {"signed numeric toggles the sign", TAdvEditType::etNumeric, [](TISFEdit& e) { e.SetSigned(true); },
         "12-", "-12", 3},
        {"sign toggled twice", TAdvEditType::etNumeric, [](TISFEdit& e) { e.SetSigned(true); }, "12--", "12",
         2},
        {"money groups while typing", TAdvEditType::etMoney, [](TISFEdit&) {}, "1234567", "1.234.567", 9},
        {"money with decimals", TAdvEditType::etMoney, [](TISFEdit& e) { e.SetPrecision(2); }, "1234,56",
         "1.234,56", 8},
        {"money third decimal dropped", TAdvEditType::etMoney, [](TISFEdit& e) { e.SetPrecision(2); },
         "12,345", "12,34", 5},
        {"float precision 0 refuses separator", TAdvEditType::etFloat, [](TISFEdit&) {}, "12,5", "125", 3},
        {"float separator into empty edit", TAdvEditType::etFloat, [](TISFEdit& e) { e.SetPrecision(2); },
         ",", "0,", 2},
        {"float second separator jumps", TAdvEditType::etFloat, [](TISFEdit& e) { e.SetPrecision(2); },
         "1,2,3", "1,32", 3},
        {"upper case", TAdvEditType::etUppercase, [](TISFEdit&) {}, "abc d'ávila", "ABC D'ÁVILA", 11},
        {"lower case", TAdvEditType::etLowerCase, [](TISFEdit&) {}, "ABC", "abc", 3},
        {"mixed case", TAdvEditType::etMixedCase, [](TISFEdit&) {}, "joão da silva", "João Da Silva", 13},
        {"alphanumeric", TAdvEditType::etAlphaNumeric, [](TISFEdit&) {}, "a-b_1 2", "ab12", 4},
        {"hex", TAdvEditType::etHex, [](TISFEdit&) {}, "1fgz", "1f", 2},
        {"range refuses doubled marks", TAdvEditType::etRange, [](TISFEdit&) {}, "1--3,,5;x", "1-3,5;", 6},
        {"valid chars", TAdvEditType::etValidChars, [](TISFEdit& e) { e.SetValidChars("SN"); }, "SxNn", "SN",
         2},
        {"length limit", TAdvEditType::etNumeric, [](TISFEdit& e) { e.SetLengthLimit(3); }, "12345", "123",
         3},
        {"prefix kept", TAdvEditType::etString, [](TISFEdit& e) { e.SetPrefix("R$ "); }, "ab", "R$ ab", 5},
        {"password", TAdvEditType::etPassword, [](TISFEdit&) {}, "abc", "abc", 3},
    };
    for (const auto& c : cases) {
        EditWindow w;
        w.edit->SetEditType(c.type);
        c.setup(*w.edit);
        // Leaves only the prefix and suffix in the window, with the caret between them on the next
        // line, so typing begins on an empty value.
        w.edit->QLineEdit::setText(w.edit->Prefix() + w.edit->Suffix());
        w.edit->setCursorPosition(w.edit->Prefix().size());
        TypeText(w.edit, QString::fromUtf8(c.keys));
        EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.windowText)) << c.name;
        if (c.caret >= 0) {
            EXPECT_EQ(w.edit->cursorPosition(), c.caret) << c.name;
        }
    }
}

// With both decimals filled, a digit typed among them overwrites instead of inserting. At caret 3,
// just after the comma of "12,34", the 9 replaces the 3; at caret 5 there is no digit left to
// replace, so the 7 is dropped.
TEST(TISFEditTyping, DigitReplacesInsideFullDecimals)
{
    EditWindow w;
    w.edit->SetEditType(TAdvEditType::etFloat);
    w.edit->SetPrecision(2);
    w.edit->SetText("12,34");
    w.edit->setCursorPosition(3);
    QTest::keyClicks(w.edit, "9");
    EXPECT_EQ(w.edit->Text(), "12,94");
    w.edit->setCursorPosition(5);
    QTest::keyClicks(w.edit, "7");
    EXPECT_EQ(w.edit->Text(), "12,94");
}

TEST(TISFEditTyping, PrefixIsOutOfReach)
{
    EditWindow w;
    w.edit->SetPrefix("R$ ");
    w.edit->SetText("10");
    QTest::keyClick(w.edit, Qt::Key_Home);
    // The prefix "R$ " fills positions 0 to 2, so 3 is the lowest caret position; Backspace and
    // Left from there must change nothing.
    EXPECT_EQ(w.edit->cursorPosition(), 3);
    QTest::keyClick(w.edit, Qt::Key_Backspace);
    QTest::keyClick(w.edit, Qt::Key_Left);
    EXPECT_EQ(w.edit->text(), "R$ 10");
    EXPECT_EQ(w.edit->cursorPosition(), 3);
    EXPECT_EQ(w.edit->Text(), "10");
}

TEST(TISFEditTyping, EnterMovesOnAndEscRestores)
{
    EditWindow w;
    w.edit->SetEditType(TAdvEditType::etUppercase);
    w.edit->SetText("ANTES");
    // Leaving and re-entering makes the edit receive the focus with "ANTES" already in it, the
    // value Esc has to bring back.
    w.edit->clearFocus();
    w.edit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(w.edit, "depois");
    EXPECT_EQ(w.edit->Text(), "DEPOIS");
    QTest::keyClick(w.edit, Qt::Key_Escape);
    EXPECT_EQ(w.edit->Text(), "ANTES");
    EXPECT_FALSE(w.edit->Modified());
    EXPECT_EQ(w.edit->selectedText(), "ANTES");

    w.edit->SetReturnIsTab(true);
    QTest::keyClick(w.edit, Qt::Key_Return);
    // Lets a focus change that waits in the event loop happen before the check.
    QApplication::processEvents();
    EXPECT_TRUE(w.next->hasFocus());
}

TEST(TISFEditTyping, FullLengthMovesOn)
{
    EditWindow w;
    w.edit->SetEditType(TAdvEditType::etNumeric);
    w.edit->SetLengthLimit(3);
    w.edit->SetTabOnFullLength(true);
    // SetText("") would leave "0" here, which would take up one of the three characters of the
    // limit.
    w.edit->QLineEdit::setText("");
    QTest::keyClicks(w.edit, "12");
    QApplication::processEvents();
    EXPECT_TRUE(w.edit->hasFocus());
    QTest::keyClicks(w.edit, "3");
    QApplication::processEvents();
    EXPECT_TRUE(w.next->hasFocus());
}

struct PasteCase {
    const char* name;
    TAdvEditType type;
    const char* before;
    bool selectAll;
    const char* clipboard;
    const char* after;
};

TEST(TISFEditClipboard, PasteGoesThroughTheFilter)
{
    // A paste is taken whole or refused whole, unlike typing, which drops single characters: "12a"
    // leaves the edit empty rather than "12", and a refused paste over a selection keeps the
    // selected text.
    const PasteCase cases[] = {
        {"numeric refuses letters", TAdvEditType::etNumeric, "", false, "12a", ""},
        {"numeric refuses minus", TAdvEditType::etNumeric, "5", false, "-1", "5"},
        {"numeric takes digits", TAdvEditType::etNumeric, "5", false, "12", "512"},
        {"alphanumeric replaces selection", TAdvEditType::etAlphaNumeric, "XYZ", true, "ABC123", "ABC123"},
        {"alphanumeric refuses space", TAdvEditType::etAlphaNumeric, "XYZ", true, "AB 12", "XYZ"},
        {"upper case converts", TAdvEditType::etUppercase, "", false, "d'ávila", "D'ÁVILA"},
        {"float precision 0 refuses separator", TAdvEditType::etFloat, "", false, "1,5", ""},
        {"hex takes nothing", TAdvEditType::etHex, "", false, "FF", ""},
    };
    for (const auto& c : cases) {
        EditWindow w;
        w.edit->SetEditType(c.type);
        w.edit->QLineEdit::setText(QString::fromUtf8(c.before));
        if (c.selectAll)
            w.edit->selectAll();
        else
            w.edit->end(false);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        // Sent as a key press, so the paste takes the same route as a user's Ctrl+V.
        QTest::keyClick(w.edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.after)) << c.name;
    }
}

TEST(TISFEditClipboard, MoneyPasteIsFormattedAndEventsMayRefuse)
{
    EditWindow w;
    w.edit->SetEditType(TAdvEditType::etMoney);
    w.edit->SetPrecision(2);
    w.edit->QLineEdit::setText("");
    w.edit->PasteText("1234,5");
    EXPECT_EQ(w.edit->Text(), "1.234,50");
    // The units are ten-thousandths: 1234.50 times 10000 is 12345000.
    EXPECT_EQ(w.edit->MoneyValue(), Money::FromUnits(12345000));

    bool asked = false;
    w.edit->OnClipboardPaste = [&](QObject*, const QString& v, bool& allow) {
        asked = true;
        EXPECT_EQ(v, "99");
        allow = false;
    };
    w.edit->QLineEdit::setText("");
    w.edit->PasteText("99");
    // Tells a refusal by the handler from a paste that never reached it, as both would leave the
    // text empty.
    EXPECT_TRUE(asked);
    EXPECT_EQ(w.edit->Text(), "");
}

TEST(TISFEditValue, SettersFormatByType)
{
    EditWindow w;
    TISFEdit& e = *w.edit;
    for (auto type :
         {TAdvEditType::etNumeric, TAdvEditType::etFloat, TAdvEditType::etMoney, TAdvEditType::etHex}) {
        e.SetEditType(type);
        e.SetText("");
        EXPECT_EQ(e.Text(), "0") << int(type);
    }
    e.SetEditType(TAdvEditType::etNumeric);
    e.SetDecimalValue(1234);
    EXPECT_EQ(e.Text(), "1234");
    EXPECT_EQ(e.IntegralValue(), 1234);

    e.SetEditType(TAdvEditType::etMoney);
    e.SetPrecision(2);
    e.SetDecimalValue(1234567.5);
    EXPECT_EQ(e.Text(), "1.234.567,50");
    EXPECT_DOUBLE_EQ(e.DecimalValue(), 1234567.5);
    // The integral value drops the fraction: 1234567.5 gives 1234567.
    EXPECT_EQ(e.IntegralValue(), 1234567);
    e.SetMoneyValue(Money::Parse("98765432109,87"));
    EXPECT_EQ(e.Text(), "98.765.432.109,87");

    e.SetEditType(TAdvEditType::etHex);
    e.SetIntegralValue(255);
    EXPECT_EQ(e.Text(), "FF");
    EXPECT_EQ(e.IntegralValue(), 255);

    e.SetEditType(TAdvEditType::etString);
    e.SetSuffix(" kg");
    e.SetText("abc");
    EXPECT_EQ(e.text(), "abc kg");
    // Puts in a text without the suffix. Text() must remove the suffix only when it is there:
    // cutting the length of " kg" blindly would take all three characters of "abc".
    e.QLineEdit::setText("abc");
    EXPECT_EQ(e.Text(), "abc");
    EXPECT_EQ(e.Version(), "5.0.0.0");
}

} // namespace
