#pragma once
// TISFEdit: the single-line edit under every lookup edit of the checkout. It
// filters each typed or pasted character by its edit type (numbers, money
// while typing, upper case, ...), keeps a fixed prefix and suffix around the
// value, moves on with Enter when asked, restores the focus-entry text on Esc,
// and shows focus, error, modified and disabled states in colour, with an
// optional caption label, an auto-complete list and INI persistence.
//
// The window text (QLineEdit::text()) is Prefix + value + Suffix; Text() is the
// value alone. Numbers use the Brazilian separators (isf::DecimalSeparator).
// Used on the GUI thread only.

#include <QColor>
#include <QLabel>
#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "Money.h"

class TListHintWindow;
class TRangeList;
class TISFEdit;

enum class TAdvEditType {
    etString,
    etNumeric,
    etFloat,
    etUppercase,
    etMixedCase,
    etLowerCase,
    etPassword,
    etMoney,
    etRange,
    etHex,
    etAlphaNumeric,
    etValidChars
};
enum class TPrecisionDisplay { pdNormal, pdShortest };
enum class TEditAlign { eaLeft, eaRight, eaDefault, eaCenter };
enum class TLabelPosition {
    lpLeftTop,
    lpLeftCenter,
    lpLeftBottom,
    lpTopLeft,
    lpBottomLeft,
    lpLeftTopLeft,
    lpLeftCenterLeft,
    lpLeftBottomLeft,
    lpTopCenter,
    lpBottomCenter,
    lpRightTop,
    lpRightCenter,
    lpRighBottom
};

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TValueValidateEvent = std::function<void(QObject* Sender, const QString& value, bool& IsValid)>;
using TClipboardEvent = std::function<void(QObject* Sender, const QString& value, bool& allow)>;
using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;
using TLookupSelectEvent = std::function<void(QObject* Sender, QString& Value)>;
using TLookupIndexSelectEvent = std::function<void(QObject* Sender, int Index, QString& Value)>;

// Settings of the auto-complete list shown under the caret.
class TLookupSettings
{
  public:
    bool Enabled = false;
    QStringList DisplayList;
    QStringList ValueList; // replaces the chosen display text of the same index
    int DisplayCount = 4;  // rows shown before the list scrolls
    bool CaseSensitive = false;
    QColor Color;         // list background; invalid = the window colour
    bool History = false; // texts left in the edit join DisplayList
    bool Multi = false;   // several values separated by Separator
    QChar Separator = u';';

    int NumChars() const { return FNumChars; }
    // Characters typed before the list opens; values below 1 are ignored.
    void SetNumChars(int Value)
    {
        if (Value >= 1)
            FNumChars = Value;
    }

  private:
    int FNumChars = 2;
};

// INI persistence of the value and of the lookup history.
struct TPersistence {
    bool Enable = false;
    QString Key;     // INI file; empty = the program's own file with ".INI"
    QString Section; // empty = the edit's component name
};

class TISFEdit : public QLineEdit
{
    Q_OBJECT
  public:
    explicit TISFEdit(QWidget* parent = nullptr);
    ~TISFEdit() override;

    // --- Input settings ---
    TAdvEditType EditType() const { return FEditType; }
    void SetEditType(TAdvEditType Value);
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value);
    TPrecisionDisplay PrecisionDisplay() const { return FPrecisionDisplay; }
    void SetPrecisionDisplay(TPrecisionDisplay Value);
    bool Signed() const { return FSigned; }
    void SetSigned(bool Value) { FSigned = Value; }
    bool AutoThousandSeparator() const { return FAutoThousandSeparator; }
    void SetAutoThousandSeparator(bool Value);
    bool ExcelStyleDecimalSeparator() const { return FExcelStyleDecimalSeparator; }
    void SetExcelStyleDecimalSeparator(bool Value) { FExcelStyleDecimalSeparator = Value; }
    QString Prefix() const { return FPrefix; }
    void SetPrefix(const QString& Value);
    QString Suffix() const { return FSuffix; }
    void SetSuffix(const QString& Value);
    int LengthLimit() const { return FLengthLimit; }
    void SetLengthLimit(int Value) { FLengthLimit = Value; }
    bool TabOnFullLength() const { return FTabOnFullLength; }
    void SetTabOnFullLength(bool Value) { FTabOnFullLength = Value; }
    bool ReturnIsTab() const { return FReturnIsTab; }
    void SetReturnIsTab(bool Value) { FReturnIsTab = Value; }
    bool CanUndo() const { return FCanUndo; }
    void SetCanUndo(bool Value);
    QString ValidChars() const { return FValidChars; }
    void SetValidChars(const QString& Value) { FValidChars = Value; }
    bool AllowNumericNullValue() const { return FAllowNumericNullValue; }
    void SetAllowNumericNullValue(bool Value) { FAllowNumericNullValue = Value; }
    TEditAlign EditAlign() const { return FEditAlign; }
    void SetEditAlign(TEditAlign Value);
    TEditAlign FocusAlign() const { return FFocusAlign; }
    void SetFocusAlign(TEditAlign Value) { FFocusAlign = Value; }
    QString Version() const;

    // --- Value ---
    // The value: the window text without Prefix and Suffix.
    QString Text() const;
    // Formats Value by the edit type and shows it between Prefix and Suffix;
    // clears Modified.
    void SetText(const QString& Value);
    double DecimalValue() const;
    void SetDecimalValue(double Value);
    qint64 IntegralValue() const;
    void SetIntegralValue(qint64 Value);
    // The value of a money edit as the exact fixed-point amount ("1.234,56");
    // 0 when the text is not a number.
    Money MoneyValue() const;
    void SetMoneyValue(Money Value);
    bool Modified() const;
    void SetModified(bool Value);

    void SelectAll();
    void SelectBeforeDecimal();
    void SelectAfterDecimal();
    int GetTextSize() const;
    int CharFromPos(const QPoint& pt) const;
    QPoint PosFromChar(int uChar) const;
    bool RangeStrToList(TRangeList& rangelist) const;
    void ListToRangeStr(TRangeList& rangelist);

    virtual int EditVersion() const;
    virtual bool ValidateText(const QString& value);
    virtual void DoValueValidate(const QString& value, bool& IsValid);
    virtual bool TextIsURL() const;
    virtual void LoadPersist();
    virtual void SavePersist();

    // Paste, cut and copy as the keyboard, the context menu and the middle
    // button run them: paste goes through the edit type's filter.
    void PasteText(const QString& clipboardText);
    void DoPaste();
    void DoCut();
    void DoCopy();

    // End of set-up: takes the normal colours, applies the stored height and
    // loads the persisted value. Runs by itself on the first show.
    void Loaded();
    bool Loading() const { return FLoading; }

    // --- Look (focus, error, modified and disabled colours, borders) ---
    QColor Color() const { return FNormalColor; }
    void SetColor(const QColor& Value);
    QColor FontColor() const { return FNormalFontColor; }
    void SetFontColor(const QColor& Value);
    QColor FocusColor() const { return FFocusColor; }
    void SetFocusColor(const QColor& Value) { FFocusColor = Value; }
    QColor FocusFontColor() const { return FFocusFontColor; }
    void SetFocusFontColor(const QColor& Value) { FFocusFontColor = Value; }
    bool FocusBorder() const { return FFocusBorder; }
    void SetFocusBorder(bool Value) { FFocusBorder = Value; }
    QColor FocusBorderColor() const { return FFocusBorderColor; }
    void SetFocusBorderColor(const QColor& Value) { FFocusBorderColor = Value; }
    bool FocusLabel() const { return FFocusLabel; }
    void SetFocusLabel(bool Value) { FFocusLabel = Value; }
    int FocusWidthInc() const { return FFocusWidthInc; }
    void SetFocusWidthInc(int Value) { FFocusWidthInc = Value; }
    bool ShowError() const { return FShowError; }
    void SetShowError(bool Value) { FShowError = Value; }
    QColor ErrorColor() const { return FErrorColor; }
    void SetErrorColor(const QColor& Value) { FErrorColor = Value; }
    QColor ErrorFontColor() const { return FErrorFontColor; }
    void SetErrorFontColor(const QColor& Value) { FErrorFontColor = Value; }
    bool ShowModified() const { return FShowModified; }
    void SetShowModified(bool Value) { FShowModified = Value; }
    QColor ModifiedColor() const { return FModifiedColor; }
    void SetModifiedColor(const QColor& Value) { FModifiedColor = Value; }
    QColor DisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(const QColor& Value) { FDisabledColor = Value; }
    bool DisabledBorder() const { return FDisabledBorder; }
    void SetDisabledBorder(bool Value) { FDisabledBorder = Value; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    QColor FlatLineColor() const { return FFlatLineColor; }
    void SetFlatLineColor(const QColor& Value) { FFlatLineColor = Value; }
    bool FlatParentColor() const { return FFlatParentColor; }
    void SetFlatParentColor(bool Value) { FFlatParentColor = Value; }
    bool SoftBorder() const { return FSoftBorder; }
    void SetSoftBorder(bool Value) { FSoftBorder = Value; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool ShowURL() const { return FShowURL; }
    void SetShowURL(bool Value);
    QColor URLColor() const { return FURLColor; }
    void SetURLColor(const QColor& Value) { FURLColor = Value; }
    QString EmptyText() const { return FEmptyText; }
    void SetEmptyText(const QString& Value);
    int ErrorMarkerPos() const { return FErrorMarkerPos; }
    void SetErrorMarkerPos(int Value);
    int ErrorMarkerLen() const { return FErrorMarkerLen; }
    void SetErrorMarkerLen(int Value);
    bool HintShowLargeText() const { return FHintShowLargeText; }
    void SetHintShowLargeText(bool Value) { FHintShowLargeText = Value; }
    bool AutoFocus() const { return FAutoFocus; }
    void SetAutoFocus(bool Value) { FAutoFocus = Value; }
    bool InError() const { return FInError; }
    void SetInError(bool Value);

    // --- Label ---
    QString LabelCaption() const;
    void SetLabelCaption(const QString& Value);
    TLabelPosition LabelPosition() const { return FLabelPosition; }
    void SetLabelPosition(TLabelPosition Value);
    int LabelMargin() const { return FLabelMargin; }
    void SetLabelMargin(int Value);
    bool LabelTransparent() const { return FLabelTransparent; }
    void SetLabelTransparent(bool Value);
    bool LabelAlwaysEnabled() const { return FLabelAlwaysEnabled; }
    void SetLabelAlwaysEnabled(bool Value);
    QFont LabelFont() const { return FLabelFont; }
    void SetLabelFont(const QFont& Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    QLabel* EditLabel() const { return FLabel; }
    void PlaceLabel();

    // --- Lookup list and persistence ---
    TLookupSettings& Lookup() { return FLookup; }
    TPersistence& Persistence() { return FPersistence; }
    TListHintWindow* LookupWindow() const { return FListWindow; }
    void RefreshLookup();
    void ChooseLookupRow(int row);

    // --- Events ---
    TValueValidateEvent OnValueValidate;
    TClipboardEvent OnClipboardCopy;
    TClipboardEvent OnClipboardCut;
    TClipboardEvent OnClipboardPaste;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnChange;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnLabelClick;
    TNotifyEvent OnLabelDblClick;
    TLookupSelectEvent OnLookupSelect;
    TLookupIndexSelectEvent OnLookupIndexSelect;

  protected:
    // Key goes down (arrows, Home, End, Delete, Enter as Tab, lookup keys);
    // true when the key was consumed here.
    virtual bool KeyDown(QKeyEvent* event);
    // A typed character (Backspace is 0x08, Enter 0x0D); returns true when the
    // edit inserted it. Key may be changed (upper case) before insertion.
    virtual bool KeyPressChar(QChar& Key, Qt::KeyboardModifiers modifiers, bool keypad);
    // Runs after each change of the window text (the OnChange stage).
    virtual void Change();
    // Whether the edit accepts typing, paste and cut (button edits can refuse).
    virtual bool EditorAccepts() const { return true; }
    // The paste, cut and undo stages a data-aware edit wraps.
    virtual bool BeforePaste() { return true; }
    virtual bool BeforeCutOrUndo() { return true; }
    // Text indents kept free at the left and right (a button edit's button).
    virtual int LeftIndent() const { return 0; }
    virtual int RightIndent() const { return 0; }
    void ApplyTextMargins();
    void PostTab();
    void MoneyReformat();
    void SetWindowTextKeepingChange(const QString& windowText);
    int PrefixLength() const { return int(FPrefix.size()); }
    bool ExplicitlyHidden() const { return testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden(); }

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnWindowTextChanged();
    void ApplyAlignment(TEditAlign align);
    void ApplyBackground(const QColor& color);
    void ApplyFontColor(const QColor& color);
    void ApplyPasswordMode();
    void ApplyURLLook(bool on);
    void ToggleSign();
    bool IsNumericType() const;
    bool HasSelection() const { return hasSelectedText(); }
    QString SelectedValuePart() const;
    void TypeInto(QChar Key);
    void ShowLookupWindow(bool show);
    void MoveLookupSelection(int key);
    void FocusEnterLook(Qt::FocusReason reason);
    void FocusExitLook();
    QString PersistFile() const;
    QString PersistSection() const;

    TAdvEditType FEditType = TAdvEditType::etString;
    int FPrecision = 0;
    TPrecisionDisplay FPrecisionDisplay = TPrecisionDisplay::pdNormal;
    bool FSigned = false;
    bool FAutoThousandSeparator = true;
    bool FExcelStyleDecimalSeparator = false;
    QString FPrefix;
    QString FSuffix;
    int FLengthLimit = 0;
    bool FTabOnFullLength = false;
    bool FReturnIsTab = false;
    bool FCanUndo = true;
    QString FValidChars;
    bool FAllowNumericNullValue = false;
    TEditAlign FEditAlign = TEditAlign::eaLeft;
    TEditAlign FFocusAlign = TEditAlign::eaDefault;
    TEditAlign FAlignBeforeFocus = TEditAlign::eaLeft;

    QString FOldText;
    bool FSwallowChange = false;
    bool FValidating = false;
    bool FLoading = false;
    bool FLoadedDone = false;
    bool FProcessingChar = false;

    QColor FNormalColor;
    QColor FNormalFontColor;
    QColor FFocusColor;
    QColor FFocusFontColor;
    bool FFocusBorder = false;
    QColor FFocusBorderColor;
    bool FFocusLabel = false;
    int FFocusWidthInc = 0;
    bool FShowError = false;
    QColor FErrorColor = Qt::red;
    QColor FErrorFontColor = Qt::white;
    bool FShowModified = false;
    QColor FModifiedColor;
    QColor FDisabledColor = QColor(0xC0, 0xC0, 0xC0);
    bool FDisabledBorder = true;
    bool FFlat = false;
    QColor FFlatLineColor = Qt::black;
    bool FFlatParentColor = true;
    bool FSoftBorder = false;
    bool FTransparent = false;
    bool FShowURL = false;
    QColor FURLColor = Qt::blue;
    bool FURLLook = false;
    QString FEmptyText;
    int FErrorMarkerPos = 0;
    int FErrorMarkerLen = 0;
    bool FHintShowLargeText = false;
    bool FAutoFocus = false;
    bool FInError = false;
    bool FMouseInControl = false;

    QPointer<QLabel> FLabel;
    TLabelPosition FLabelPosition = TLabelPosition::lpTopLeft;
    int FLabelMargin = 2;
    bool FLabelTransparent = false;
    bool FLabelAlwaysEnabled = true;
    QFont FLabelFont;
    bool FParentFont = true;

    TLookupSettings FLookup;
    TPersistence FPersistence;
    TListHintWindow* FListWindow = nullptr;
    int FLookupFragmentStart = 0;
};
