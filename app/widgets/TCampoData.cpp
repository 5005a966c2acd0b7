#include "TCampoData.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "FPergunta.h"

namespace
{

const QString kFormato = QStringLiteral("dd/MM/yyyy");

} // namespace

TCampoData::TCampoData(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(10);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]*")), this));
    connect(this, &QLineEdit::editingFinished, this, [this] {
        const QDate data = date();
        if (data.isValid())
            setText(data.toString(kFormato));
    });
}

QDate TCampoData::date() const
{
    return LerData(text());
}

void TCampoData::setDate(const QDate& data)
{
    setText(data.isValid() ? data.toString(kFormato) : QString());
}

bool TCampoData::Vazio() const
{
    return text().trimmed().isEmpty();
}

QDate TCampoData::LerData(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.contains(QLatin1Char('/')))
        return QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return t.size() == 8 ? QDate::fromString(t, QStringLiteral("ddMMyyyy")) : QDate();
}

bool TCampoData::PeriodoLegivel(std::initializer_list<TCampoData*> campos)
{
    for (TCampoData* campo : campos) {
        if (campo->Vazio() || campo->date().isValid())
            continue;
        MostrarMensagem(QStringLiteral("A data \"%1\" do período não é válida: digite-a como dd/mm/aaaa.")
                            .arg(campo->text()),
                        QStringLiteral("Atenção"), true);
        campo->setFocus();
        campo->selectAll();
        return false;
    }
    return true;
}
