/*
 * Voids a range of NFC-e numbers at the authority and records the result in the terminal's
 * sequences. The typed range is first checked against the sales that hold an access key, then
 * confirmed by the user, sent, and recorded before the success message closes the window. An
 * answer saying that the range was voided before is also settled as a success, with whatever
 * protocol can still be found. A separate link lists the numbers up to the terminal's current
 * sequence that have neither a keyed sale nor a recorded voiding. Year, model and series come from
 * read-only fields, so the request and its record use the same values.
 */
#include "FInutilizar.h"

#include <exception>
#include <set>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "Abort.h"
#include "AppGuard.h"
#include "CaixaMensagem.h"
#include "ContextoPrincipal.h"
#include "PersistenciaSql.h"
#include "Sequencias.h"
#include "ServicosFiscaisPrincipal.h"
#include "ZURoException.h"
#include "ZURoNFe.h"
#include "nfeInutilizacao.h"
#include "nfeWebServices.h"

namespace
{

// Used in the failure path: when the status is this one and an exception still came, the
// exception's own text is shown instead of a refusal by the authority.
constexpr int kHomologada = 102;
// "Já existe pedido de Inutilização com a mesma faixa de inutilização".
constexpr int kJaInutilizada = 563;

const char* const kCorLink =
    "QPushButton { border: none; text-align: left; text-decoration: underline; color: %1; }";

void CorLink(QPushButton* link, const char* cor)
{
    link->setStyleSheet(QString::fromLatin1(kCorLink).arg(QLatin1String(cor)));
}

} // namespace

TFrmInutilizar::TFrmInutilizar(TContextoPrincipal& contexto, QWidget* pai, TDialogosEmitidas dialogos)
    : QDialog(pai), FContexto(contexto), FDialogos(std::move(dialogos))
{
    setWindowTitle(QStringLiteral("Inutilização de Código NFC-e"));
    setMinimumSize(640, 480);

    auto* layout = new QVBoxLayout(this);
    lblTitulo = new QLabel(QStringLiteral("Inutilizar Seq. NFC-e"), this);
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setStyleSheet(
        QStringLiteral("background-color: #404041; color: white; font-weight: bold; font-size: 14pt; "
                       "padding: 8px;"));
    layout->addWidget(lblTitulo);

    auto* campos = new QGridLayout;
    auto rotulo = [&](const QString& texto, int linha, int coluna) {
        campos->addWidget(new QLabel(texto, this), linha, coluna);
    };
    edtano = new QLineEdit(this);
    edtmodelo = new QLineEdit(this);
    edtserie = new QLineEdit(this);
    edtinicial = new QLineEdit(this);
    edtfinal = new QLineEdit(this);
    edtjustificativa = new QLineEdit(this);
    // Without focus these fields are also skipped when Enter moves through the form.
    for (QLineEdit* fixo : {edtano, edtmodelo, edtserie}) {
        fixo->setReadOnly(true);
        fixo->setFocusPolicy(Qt::NoFocus);
    }
    // Nine digits at most, so 999999999 still fits an int and toInt() cannot overflow. An empty
    // field is accepted here, which is why Inutilizar checks for it.
    const auto* digitos =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this);
    edtinicial->setValidator(digitos);
    edtfinal->setValidator(digitos);
    edtjustificativa->setMaxLength(255);
    rotulo(QStringLiteral("Ano"), 0, 0);
    rotulo(QStringLiteral("Modelo"), 0, 1);
    rotulo(QStringLiteral("Série"), 0, 2);
    rotulo(QStringLiteral("Nº.Inicial"), 0, 3);
    rotulo(QStringLiteral("Nº.Final"), 0, 4);
    campos->addWidget(edtano, 1, 0);
    campos->addWidget(edtmodelo, 1, 1);
    campos->addWidget(edtserie, 1, 2);
    campos->addWidget(edtinicial, 1, 3);
    campos->addWidget(edtfinal, 1, 4);
    rotulo(QStringLiteral("Justificativa"), 2, 0);
    campos->addWidget(edtjustificativa, 3, 0, 1, 5);
    layout->addLayout(campos);

    lblQuebraSequencia = new QPushButton(QString::fromUtf8(TextoQuebra), this);
    lblSeqNaoUtilizada = new QPushButton(QStringLiteral("Seq. Não Utilizada (Clique Aqui)"), this);
    auto* links = new QHBoxLayout;
    for (QPushButton* link : {lblQuebraSequencia, lblSeqNaoUtilizada}) {
        link->setFlat(true);
        // A QDialog makes its push buttons auto-default, and Enter would then click one of them.
        // Enter is handled by eventFilter and keyPressEvent instead.
        link->setAutoDefault(false);
        link->setFocusPolicy(Qt::NoFocus);
        link->setCursor(Qt::PointingHandCursor);
        CorLink(link, "blue");
        links->addWidget(link);
    }
    links->addStretch();
    layout->addLayout(links);

    quenfce = new QStandardItemModel(0, 1, this);
    quenfce->setHorizontalHeaderLabels({QStringLiteral("NOTA FISCAL")});
    grdNFCe = new QTableView(this);
    grdNFCe->setModel(quenfce);
    grdNFCe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdNFCe->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdNFCe->verticalHeader()->hide();
    grdNFCe->horizontalHeader()->setStretchLastSection(true);
    grdNFCe->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(grdNFCe, 1);

    auto* botoes = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Ok (Enter)"), this);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar (Esc)"), this);
    for (QPushButton* botao : {btnOk, btnCancelar}) {
        botao->setAutoDefault(false);
        botao->setMinimumSize(150, 40);
    }
    botoes->addWidget(btnOk);
    botoes->addStretch();
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);

    // The current year: the window is made each time it opens.
    edtano->setText(QString::number(FContexto.Agora().date().year()));
    edtmodelo->setText(QStringLiteral("65"));
    edtserie->setText(QStringLiteral("1"));

    // Typed in upper case.
    connect(edtjustificativa, &QLineEdit::textEdited, this, [this](const QString& texto) {
        const QString maiusculas = texto.toUpper();
        if (maiusculas == texto)
            return;
        // setText moves the cursor to the end, so its position is kept for edits in the middle of
        // the text. It does not emit textEdited, so this handler does not call itself.
        const int cursor = edtjustificativa->cursorPosition();
        edtjustificativa->setText(maiusculas);
        edtjustificativa->setCursorPosition(cursor);
    });
    connect(lblQuebraSequencia, &QPushButton::clicked, this, [this] {
        edtjustificativa->setText(QString::fromUtf8(TextoQuebra));
        edtjustificativa->setStyleSheet(QStringLiteral("color: blue;"));
    });
    // The work runs inside AppGuard because an exception must not escape a slot into Qt's event
    // loop; Abort() is one such exception.
    connect(lblSeqNaoUtilizada, &QPushButton::clicked, this,
            [this] { AppGuard::Executar([this] { AbrirPendentes(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { AppGuard::Executar([this] { Inutilizar(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // The filter sees the keys of these fields before the fields do.
    for (QLineEdit* campo : {edtinicial, edtfinal, edtjustificativa})
        campo->installEventFilter(this);
    edtinicial->setFocus();
}

TFrmInutilizar::~TFrmInutilizar() = default;

// Enter in the first number moves to the last number, and from there to the justification. In the
// justification it is let through, and the line edit passes it up to keyPressEvent, which starts
// the voiding.
bool TFrmInutilizar::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && objeto != edtjustificativa) {
            // Enter as Tab between the typed fields.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFrmInutilizar::keyPressEvent(QKeyEvent* evento)
{
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        // Handled here and not passed to QDialog, whose own Enter handling would look for a
        // default button.
        evento->accept();
        AppGuard::Executar([this] { Inutilizar(); });
        return;
    }
    // Esc: QDialog rejects.
    QDialog::keyPressEvent(evento);
}

// Gives, in ascending order, the numbers from 1 to the terminal's sequence that are neither used
// nor voided. With the sequence at 5, keyed sales on 1 and 3 and a voided range 4 to 4, the result
// is 2 and 5. A sequence of 0 gives an empty list.
QList<int> TFrmInutilizar::NumerosPendentes()
{
    // The sequence and the voided ranges come from the terminal's database, the sales from the
    // main one.
    const int sequencia = TSequencias(FContexto.ConexaoTerminal()).SequenciaAtualNFCe();
    std::set<int> usados;
    QSqlQuery q(FContexto.ConexaoPrincipal());
    const char* const operacao = "ler os números de NFC-e usados";
    persistencia::preparar(
        q,
        QStringLiteral("SELECT DISTINCT NOTAFISCAL FROM VENDAS WHERE MODELO='65' AND "
                       "COALESCE(NFE_CHAVEACESSO, '')<>'' AND NOTAFISCAL BETWEEN 1 AND :ULTIMO"),
        operacao);
    // Bounds the query to the numbers the loop below will look at.
    q.bindValue(QStringLiteral(":ULTIMO"), sequencia);
    persistencia::executar(q, operacao);
    while (q.next())
        usados.insert(persistencia::inteiro(q.value(0)));
    // Numbers voided already (by this window or by the ledger of pending keys) wait for nothing.
    const std::vector<std::pair<int, int>> inutilizadas =
        TSequencias(FContexto.ConexaoTerminal()).FaixasInutilizadasNFCe(edtserie->text().toInt());
    // Both ends of a range belong to it, so a range 7 to 7 covers the single number 7.
    auto inutilizado = [&inutilizadas](int n) {
        for (const auto& [inicial, final] : inutilizadas)
            if (inicial <= n && n <= final)
                return true;
        return false;
    };
    QList<int> pendentes;
    for (int n = 1; n <= sequencia; ++n)
        if (!usados.count(n) && !inutilizado(n))
            pendentes.append(n);
    return pendentes;
}

void TFrmInutilizar::AbrirPendentes()
{
    // The link stays red while the list is being built; the normal end and the catch both turn it
    // blue again.
    CorLink(lblSeqNaoUtilizada, "red");
    // Cleared first, so that a second click does not add the same numbers again.
    quenfce->removeRows(0, quenfce->rowCount());
    try {
        // The whole list is computed before the first row is added, so a failed query leaves the
        // grid empty and not half filled.
        for (int numero : NumerosPendentes())
            quenfce->appendRow(new QStandardItem(QString::number(numero)));
    } catch (...) {
        CorLink(lblSeqNaoUtilizada, "blue");
        throw;
    }
    CorLink(lblSeqNaoUtilizada, "blue");
}

// Returns only when no model 65 sale with an access key has its number in the range; otherwise it
// shows the lowest such number and ends the action. It reads the VENDAS rows and does not open the
// XML file.
void TFrmInutilizar::ChecaArquivoXML(int inicial, int final)
{
    QSqlQuery q(FContexto.ConexaoPrincipal());
    const char* const operacao = "conferir a faixa a inutilizar";
    persistencia::preparar(
        q,
        QStringLiteral("SELECT FIRST 1 NOTAFISCAL, NFE_ARQUIVO, NFE_CHAVEACESSO FROM VENDAS "
                       "WHERE MODELO='65' AND COALESCE(NFE_CHAVEACESSO, '')<>'' AND "
                       "NOTAFISCAL BETWEEN :INICIAL AND :FINAL ORDER BY NOTAFISCAL"),
        operacao);
    q.bindValue(QStringLiteral(":INICIAL"), inicial);
    q.bindValue(QStringLiteral(":FINAL"), final);
    persistencia::executar(q, operacao);
    if (!q.next())
        return;
    const QString arquivo = persistencia::texto(q.value(1)).trimmed();
    // A sale without a stored file path is identified by its access key instead.
    const QString documento = arquivo.isEmpty() ? persistencia::texto(q.value(2)).trimmed() : arquivo;
    if (FDialogos.MostrarMensagem)
        FDialogos.MostrarMensagem(
            QStringLiteral("Esta Numeração não pode ser Inutilizada pois existe vendas autorizadas com esta "
                           "númeração na SEFAZ.\r\nNº %1: %2")
                .arg(persistencia::inteiro(q.value(0)))
                .arg(documento),
            QStringLiteral("Documento Fiscal"), true);
    // Outside the test on the callback, so the voiding is stopped even when there is no dialog to
    // show.
    Abort();
}

// Writes the range to the terminal's sequences under the series and year shown in the window. An
// empty `protocolo` means that it is not known.
void TFrmInutilizar::RegistrarInutilizacao(int inicial, int final, const QString& protocolo,
                                           const QString& resultado)
{
    TSequencias(FContexto.ConexaoTerminal())
        .RegistrarInutilizacaoNFCe(edtserie->text().toInt(), edtano->text().toInt(), inicial, final,
                                   protocolo, FContexto.Agora(), resultado);
}

// Runs the voiding from the typed fields to the record. It ends in one of three ways: early, with
// the window open, when a field is empty or the user says no; by exception, when a sale is in the
// range or the request fails; or through Confirmar or ConfirmarSemProtocolo, which record the
// range and close the window.
void TFrmInutilizar::Inutilizar()
{
    if (edtfinal->text().isEmpty() || edtinicial->text().isEmpty()) {
        QApplication::beep();
        CaixaMensagem(this, QMessageBox::Information, windowTitle(),
                      QStringLiteral("Preencha o Nº Inicial e o Nº Final para Inutilizar a Sequencia"));
        // Focus goes to the first field still empty.
        if (edtinicial->text().isEmpty())
            edtinicial->setFocus();
        else
            edtfinal->setFocus();
        return;
    }
    const int inicial = edtinicial->text().toInt();
    const int final = edtfinal->text().toInt();
    // Done before the question and the request, so a range holding a keyed sale never reaches the
    // authority from here.
    ChecaArquivoXML(inicial, final);

    QApplication::beep();
    if (CaixaMensagem(this, QMessageBox::Question, QStringLiteral("Confirmação"),
                      QStringLiteral("Confirma Inutilização da sequencia NFC-e ?"),
                      QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    // A missing service object and one of another type both give null from the cast, so either
    // case ends in the exception below.
    auto* servicos = dynamic_cast<TServicosFiscais*>(FContexto.ServicosFiscais.get());
    nfe::TZURoNFe* nfe = servicos ? servicos->NFe() : nullptr;
    if (!nfe)
        throw EZURoException("Componente NF-e não configurado.");
    // Prepares the shared component for NFC-e before its voiding service is used.
    servicos->PrepararNFCe();
    nfe::TNFeInutilizacao& inutilizacao = nfe->WebServices().Inutilizacao();
    // The component's own refusals (CNPJ, justification) come before any request, the status of an
    // earlier one still there: the request's Id, cleared here, is set only once this one is made
    // (an answer alike to the last, the same second's 563, is this request's all the same).
    inutilizacao.ID.clear();
    // A 563 (the range voided before) settles the range as voided: with the stored proof of this
    // terminal's voiding whose answer was lost before it was recorded, as that answer would have
    // been; with the protocol the range was recorded with when the proof is gone; else the
    // authority voided it and its answer never reached this checkout: recorded without protocol.
    nfe::TinutNFe guardada;
    // These two tell the outcomes apart after the try: a stored proof, a protocol recorded
    // earlier, or neither, which means that this request itself succeeded.
    bool daGuardada = false;
    QString registrado;
    try {
        // A query before this one leaves the certificate counted as read without its key.
        nfe->SSL().CarregarCertificado();
        nfe->WebServices().Inutiliza(FContexto.Configuracao.CNPJ.toStdString(),
                                     edtjustificativa->text().toStdString(), edtano->text().toInt(),
                                     edtmodelo->text().toInt(), edtserie->text().toInt(), inicial, final);
    } catch (const EAbort&) {
        // Caught ahead of the general handler, so that a silent stop is not turned into an error
        // message.
        throw;
    } catch (const std::exception& e) {
        // Refused by the component (CNPJ, justification), the service failed, or the
        // authority did not void the range: the window stays open with its fields.
        const int cStat = inutilizacao.ID.empty() ? 0 : inutilizacao.cStat();
        // A status of 0 means that no request was made, so it can't be mistaken for an earlier 563
        // still held by the component.
        if (cStat != kJaInutilizada) {
            // A refusal shows the authority's code and reason. With status 0, or 102 followed by a
            // failure, the code would explain nothing, so the exception's text is shown.
            const QString texto = cStat != 0 && cStat != kHomologada
                                      ? QStringLiteral("A SEFAZ não inutilizou a numeração:\r\n%1 - %2")
                                            .arg(cStat)
                                            .arg(QString::fromStdString(inutilizacao.xMotivo()))
                                      : QString::fromUtf8(e.what());
            if (FDialogos.MostrarMensagem)
                FDialogos.MostrarMensagem(texto, windowTitle(), true);
            // Nothing has been recorded at this point, so the user can correct the fields and try
            // again.
            Abort();
        }
        daGuardada = inutilizacao.InutilizacaoGuardada(guardada);
        // The terminal's own record is consulted only when there is no stored proof, since the
        // proof carries the full original answer.
        if (!daGuardada)
            registrado = TSequencias(FContexto.ConexaoTerminal())
                             .ProtocoloInutilizacaoNFCe(edtserie->text().toInt(), edtano->text().toInt(),
                                                        inicial, final);
        if (!daGuardada && registrado.isEmpty()) {
            // Returns from inside the handler, so the code after the try is not reached without a
            // protocol to report.
            ConfirmarSemProtocolo(inicial, final, inutilizacao.cStat(), inutilizacao.xMotivo());
            return;
        }
    }
    // The status, reason and protocol recorded are those of the stored answer, not the 563 just
    // received.
    if (daGuardada) {
        const nfe::TRetInutNFe& prova = guardada.RetInutNFe;
        Confirmar(inicial, final, prova.cStat, prova.xMotivo, prova.nProt);
        return;
    }
    if (!registrado.isEmpty()) {
        // Here the status and reason are those of the 563 just received, joined to the protocol
        // recorded earlier.
        Confirmar(inicial, final, inutilizacao.cStat(), inutilizacao.xMotivo(), registrado.toStdString());
        return;
    }
    // Reached only when the request raised no error, so all three values come from its own answer.
    Confirmar(inicial, final, inutilizacao.cStat(), inutilizacao.xMotivo(), inutilizacao.Protocolo);
}

// Records a voiding whose protocol is known, then reports it and closes the window. If the
// recording throws, no success is shown and the window stays open; sending the same range again
// then goes through the 563 path above.
void TFrmInutilizar::Confirmar(int inicial, int final, int cStat, const std::string& xMotivo,
                               const std::string& protocolo)
{
    // Recorded before anything is shown: the sequence never draws these numbers.
    RegistrarInutilizacao(inicial, final, QString::fromStdString(protocolo),
                          QStringLiteral("%1 - %2").arg(cStat).arg(QString::fromStdString(xMotivo)));
    // The last call passes both texts at once, so a "%5" inside the authority's reason would not
    // be replaced by the protocol.
    Fechar(QStringLiteral("Numeração %1 a %2 inutilizada na SEFAZ.\r\n%3 - %4\r\nProtocolo: %5")
               .arg(inicial)
               .arg(final)
               .arg(cStat)
               .arg(QString::fromStdString(xMotivo), QString::fromStdString(protocolo)));
}

// Does the same for a range the authority reports as voided when no protocol could be found. The
// record gets an empty protocol and a result text marked as such by ResultadoSemProtocolo.
void TFrmInutilizar::ConfirmarSemProtocolo(int inicial, int final, int cStat, const std::string& xMotivo)
{
    // Built once, so that the record and the message carry the same code and reason, in the form
    // "563 - reason".
    const QString resposta = QStringLiteral("%1 - %2").arg(cStat).arg(QString::fromStdString(xMotivo));
    RegistrarInutilizacao(inicial, final, QString(), TSequencias::ResultadoSemProtocolo(resposta));
    Fechar(QStringLiteral("Numeração %1 a %2 já estava inutilizada na SEFAZ.\r\nA SEFAZ inutilizou esta "
                          "numeração antes, mas a resposta dela não foi recebida aqui: a numeração foi "
                          "registrada como inutilizada, sem o protocolo.\r\n%3\r\nProtocolo: desconhecido")
               .arg(inicial)
               .arg(final)
               .arg(resposta));
}

// The common end of both confirmations, to be called only after the range is recorded, because
// accept() tells whoever opened the window that the voiding was done.
void TFrmInutilizar::Fechar(const QString& confirmacao)
{
    CaixaMensagem(this, QMessageBox::Information, windowTitle(), confirmacao);
    // The listed numbers may include the ones just voided, so the list is dropped.
    quenfce->removeRows(0, quenfce->rowCount());
    accept();
}
