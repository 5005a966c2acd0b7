/*
 * Keeps the text of the edit and a dataset field in step through callbacks set on a
 * TFieldDataLink. Values come in through DataChange, which picks the setter by edit type, and go
 * out through UpdateData when the focus leaves. FShowing is raised while the widget sets its own
 * text, so that Change does not report it to the link as the user's edit. Typing, deleting,
 * pasting, cutting and undoing first ask BeginFieldEdit whether the field may change.
 */
#include "TISFdbEditBtn.h"

#include <QApplication>
#include <QKeyEvent>

#include <stdexcept>

#include "CaixaMensagem.h"

namespace
{

constexpr int NoMaxLength = 32767; // QLineEdit's default: no limit

bool IsIntegerType(QMetaType::Type t)
{
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Short || t == QMetaType::UInt ||
           t == QMetaType::ULongLong || t == QMetaType::UShort;
}

bool IsFloatType(QMetaType::Type t)
{
    return t == QMetaType::Double || t == QMetaType::Float;
}

} // namespace

TISFdbEditBtn::TISFdbEditBtn(QWidget* parent) : TISFEditBtn(parent), FDataLink(new TFieldDataLink(this))
{
    FDataLink->OnDataChange = [this] { DataChange(); };
    FDataLink->OnUpdateData = [this] { UpdateData(); };
    FDataLink->OnActiveChange = [this] { ActiveChange(); };
}

void TISFdbEditBtn::SetDataSource(TDataSource* Value)
{
    FDataLink->SetDataSource(Value);
}

void TISFdbEditBtn::SetDataField(const QString& Value)
{
    // This must run before the name changes: it compares the current limit with the size of the
    // field that is still linked.
    ResetFieldMaxLength();
    FDataLink->SetFieldName(Value);
}

void TISFdbEditBtn::SetReadOnly(bool Value)
{
    FDataLink->SetReadOnly(Value);
    TISFEditBtn::SetReadOnly(Value);
}

void TISFdbEditBtn::ResetFieldMaxLength()
{
    const TFieldDef* f = FDataLink->Field();
    // Only a limit equal to the field's size is taken as the field's own. With a field of size 40,
    // a limit of 40 goes back to NoMaxLength, while a limit of 20 stays.
    if (maxLength() != NoMaxLength && f && f->DataType == QMetaType::QString && f->Size == maxLength())
        setMaxLength(NoMaxLength);
}

bool TISFdbEditBtn::BeginFieldEdit()
{
    return FDataLink->Edit();
}

bool TISFdbEditBtn::Inserting() const
{
    const TDataSet* ds = FDataLink->DataSet();
    return ds && ds->State() == TDataSetState::dsInsert;
}

void TISFdbEditBtn::DataChange()
{
    TDataSet* ds = FDataLink->DataSet();
    if (!ds || FShowing)
        return;
    // FLastState holds the state seen at the previous notification, so this is true on the first
    // one after the dataset enters insert and false on later ones of the same insert.
    const bool justInserting = Inserting() && FLastState != TDataSetState::dsInsert;
    FShowing = true;
    try {
        const TFieldDef* f = FDataLink->Field();
        if (!(FClearOnInsert && justInserting) && f) {
            const QVariant v = ds->FieldValue(f->Name);
            switch (EditType()) {
            case TAdvEditType::etString:
            case TAdvEditType::etUppercase:
            case TAdvEditType::etMixedCase:
            case TAdvEditType::etLowerCase:
            case TAdvEditType::etAlphaNumeric:
                // The field's size is applied only when no limit is in force, so a limit set
                // beforehand wins.
                if (f->DataType == QMetaType::QString && f->Size > 0 && maxLength() == NoMaxLength)
                    setMaxLength(f->Size);
                SetText(v.toString());
                break;
            case TAdvEditType::etNumeric:
                // A null or empty value is shown as 0.
                SetIntegralValue(v.toString().isEmpty() ? 0 : v.toLongLong());
                break;
            case TAdvEditType::etFloat:
            case TAdvEditType::etMoney:
                SetDecimalValue(v.toString().isEmpty() ? 0 : v.toDouble());
                break;
            default:
                SetText(v.toString());
                break;
            }
            // The text now equals the field, so it does not count as modified.
            SetModified(false);
        } else if (!f) {
            SetText(QString());
        }
        if (justInserting && FClearOnInsert) {
            const bool numeric = EditType() == TAdvEditType::etNumeric ||
                                 EditType() == TAdvEditType::etFloat || EditType() == TAdvEditType::etMoney;
            // A fresh insert skipped the field's value above and starts from a blank edit, or from
            // "0" in the numeric types.
            SetText(numeric ? QStringLiteral("0") : QString());
        }
    } catch (const std::exception&) {
        // A value that cannot be shown leaves the previous text on screen.
    }
    // FShowing is still set here, so a DataChange raised from inside Reset would return at its
    // first check instead of recursing.
    FDataLink->Reset();
    FLastState = ds->State();
    FShowing = false;
}

// Writes the edit's value into the field; failures reach the focus-exit
// handler, which keeps the focus and shows them.
void TISFdbEditBtn::UpdateData()
{
    TDataSet* ds = FDataLink->DataSet();
    const TFieldDef* f = FDataLink->Field();
    if (!ds || !f || (FClearOnInsert && Inserting()))
        return;
    switch (EditType()) {
    case TAdvEditType::etNumeric:
        ds->SetFieldValue(f->Name, IntegralValue());
        break;
    case TAdvEditType::etFloat:
    case TAdvEditType::etMoney:
        ds->SetFieldValue(f->Name, DecimalValue());
        break;
    default:
        ds->SetFieldValue(f->Name, Text());
        break;
    }
}

void TISFdbEditBtn::ActiveChange()
{
    TDataSet* ds = FDataLink->DataSet();
    // Blanking the edit of a closed dataset is not a user's change, so Change must find FShowing
    // set.
    FShowing = true;
    if (!ds || !ds->Active())
        SetText(QString());
    FShowing = false;
    if (ds)
        FLastState = ds->State();
}

bool TISFdbEditBtn::FieldAcceptsChar(QChar c) const
{
    const TFieldDef* f = FDataLink->Field();
    if (!f)
        return true;
    const bool digit = c >= u'0' && c <= u'9';
    if (IsIntegerType(f->DataType))
        return digit || c == u'+' || c == u'-';
    // Characters are judged one by one, without their position: "1,5e-3" passes, and so does
    // "--5".
    if (IsFloatType(f->DataType))
        return digit || c == u'+' || c == u'-' || c == u'E' || c == u'e' || c == u',' || c == u'.';
    return true;
}

bool TISFdbEditBtn::KeyPressChar(QChar& Key, Qt::KeyboardModifiers modifiers, bool keypad)
{
    // Control characters such as Backspace (8) fall outside this range. They skip the character
    // filter but still meet the read-only and edit mode checks below.
    const bool printable = Key.unicode() >= 32 && Key.unicode() <= 255;
    const bool enter = Key == u'\r';
    if (printable && !FieldAcceptsChar(Key) && Key != u'.' && Key != u',') {
        QApplication::beep();
        return false;
    }
    if (!enter && FDataLink->ReadOnly()) {
        QApplication::beep();
        return false;
    }
    // Enter passes without opening an edit; other keys stop here when the dataset refuses one.
    if (!(enter && ReturnIsTab()) && !enter && !BeginFieldEdit())
        return false;
    return TISFEditBtn::KeyPressChar(Key, modifiers, keypad);
}

void TISFdbEditBtn::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        TISFEditBtn::keyPressEvent(event);
        // The field's own value comes back.
        FDataLink->Reset();
        // The selection comes last because Reset may replace the text.
        SelectAll();
        return;
    }
    // These two keys change the text without a printable character, so edit mode is requested
    // here. Delete with Shift does not count as a deletion.
    const bool del = key == Qt::Key_Delete && !(event->modifiers() & Qt::ShiftModifier);
    const bool shiftInsert = key == Qt::Key_Insert && (event->modifiers() & Qt::ShiftModifier);
    if (del && FDataLink->ReadOnly()) {
        // An accepted event ends here; an ignored one would go on to the parent widget.
        event->accept();
        return;
    }
    if ((del || shiftInsert) && !BeginFieldEdit()) {
        event->accept();
        return;
    }
    TISFEditBtn::keyPressEvent(event);
}

void TISFdbEditBtn::Change()
{
    if (!FShowing)
        FDataLink->Modified();
    TISFEditBtn::Change();
}

bool TISFdbEditBtn::BeforePaste()
{
    // The read-only test comes first, so a read-only link is never asked to start an edit.
    return !FDataLink->ReadOnly() && BeginFieldEdit();
}

bool TISFdbEditBtn::BeforeCutOrUndo()
{
    return BeginFieldEdit();
}

void TISFdbEditBtn::focusInEvent(QFocusEvent* event)
{
    // This is not the SetReadOnly above: that one would change the link's flag as well.
    if (FDataLink->CanModify())
        setReadOnly(false);
    TISFEditBtn::focusInEvent(event);
}

void TISFdbEditBtn::focusOutEvent(QFocusEvent* event)
{
    TISFEditBtn::focusOutEvent(event);
    if (FDataLink->ReadOnly())
        return;
    // Qt does not support exceptions that leave an event handler, so a failed write has to be
    // caught here.
    try {
        FDataLink->UpdateRecord();
    } catch (const std::exception& e) {
        // The value stays in the edit, with the reason on screen, instead of
        // being lost on the way out.
        setFocus(Qt::OtherFocusReason);
        SelectAll();
        CaixaMensagem(window(), QMessageBox::Warning, QStringLiteral("Atenção"), QString::fromUtf8(e.what()));
    }
}
