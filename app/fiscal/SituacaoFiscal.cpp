/*
 * Works out the fiscal state of a sale from its VENDAS row and writes the steps that move it from
 * one state to the next. TSituacaoFiscal holds a snapshot of the columns and derives kind, state
 * and messages from it; the state itself is not stored. TRegistroFiscal turns a step into a
 * TTransicao, and Aplicar checks the starting state, updates the row if it still matches the
 * snapshot, and reads it again. Callers must pass the snapshot returned by the last step on to the
 * next one. The list functions find sales whose document still needs attention, filtering first in
 * SQL and then by the derived state.
 */
#include "SituacaoFiscal.h"

#include <algorithm>
#include <string>

#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "EmissorNFCe.h"
#include "PersistenciaSql.h"

using persistencia::inteiro;
using persistencia::texto;

namespace
{

// The fiscal columns of VENDAS, as TSituacaoFiscal::De reads them.
#define PDV_SQL_COLUNAS_FISCAIS                                                                         \
    "SELECT CODIGO, NOTAFISCAL, NFE_CHAVEACESSO, NFE_ARQUIVO, NFE_TRANSMITIDO, NFE_SITUACAOSEFAZ, "     \
    "NFE_SITUACAOCODIGO, NFE_RECIBO, NFE_LOTE, STATUS, OPERACAO, TIPONF, TERMINAL, OPERADOR FROM VENDAS "
// Ends in a blank so that a WHERE clause can be added directly. ContingenciasNaoEnviadas also
// looks for the text " FROM VENDAS " in it, both blanks included.
constexpr const char* kSqlColunas = PDV_SQL_COLUNAS_FISCAIS;

// Blanks around the stored value and its case do not count: " sim " equals "SIM".
bool Igual(const QString& valor, const char* texto)
{
    return valor.trimmed().compare(QLatin1String(texto), Qt::CaseInsensitive) == 0;
}

// The answers that settle a document as denied. EstadoDocumento asks this for a row marked as
// transmitted.
bool Denegacao(int cStat)
{
    return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303;
}

// A null that still has the string type, bound as SQL NULL to clear a text column.
QVariant Nulo()
{
    return QVariant(QMetaType(QMetaType::QString));
}

// Keeps an absent file name as NULL instead of storing an empty text.
QVariant TextoOuNulo(const QString& texto)
{
    return texto.isEmpty() ? Nulo() : QVariant(texto);
}

// The answer's text as the column keeps it.
QString Cortado(const QString& situacao)
{
    // Longer answers lose their end, not their beginning, so a leading "204 - " stays readable for
    // CodigoResposta.
    return situacao.left(255);
}

// The key's 44 digits (a CF-e's may be stored with its "CFe" prefix); empty when it has not 44.
QString Digitos44(const QString& chave)
{
    // Keeps the digits and drops the rest: "CFe" followed by 44 digits gives the 44, while a key
    // with 43 digits gives an empty text. Callers can therefore index fixed positions once the
    // result is not empty.
    QString digitos;
    for (const QChar c : chave)
        if (c.isDigit())
            digitos += c;
    return digitos.size() == 44 ? digitos : QString();
}

bool Entre(TEstadoFiscalVenda estado, std::initializer_list<TEstadoFiscalVenda> estados)
{
    return std::find(estados.begin(), estados.end(), estado) != estados.end();
}

// "a NFC-e 12 (chave ...)", "o CF-e da sessão 7": the document with its article.
QString ComArtigo(const TSituacaoFiscal& s)
{
    // "o" goes with CF-e and "a" with NFC-e; a row without a document has no article to take.
    const QString documento = s.Documento();
    if (documento.isEmpty())
        return QStringLiteral("nenhum documento fiscal");
    return (s.Tipo() == TTipoDocumento::CFe ? QStringLiteral("o ") : QStringLiteral("a ")) + documento;
}

// The state as said of the document ("assinada", "autorizada", ...).
QString EstadoDoDocumento(const TSituacaoFiscal& s)
{
    // Uses EstadoDocumento and not Estado, so a concluded sale is still described by what became
    // of its document. The cancelled state is the one both kinds can reach, hence the choice of
    // gender there; the other texts belong to one kind. Nenhum gives an empty text, and Concluida
    // is not a value EstadoDocumento returns.
    const bool cfe = s.Tipo() == TTipoDocumento::CFe;
    switch (s.EstadoDocumento()) {
    case TEstadoFiscalVenda::Numerado:
        return QStringLiteral("numerada, ainda não assinada");
    case TEstadoFiscalVenda::Assinado:
        return QStringLiteral("assinada, sem resposta da SEFAZ");
    case TEstadoFiscalVenda::Rejeitado:
        return RespostaSefazEmPalavras(s) + QStringLiteral(" (") + s.Situacao() + QStringLiteral(")");
    case TEstadoFiscalVenda::Contingencia:
        return QStringLiteral("emitida em contingência");
    case TEstadoFiscalVenda::Autorizado:
        return QStringLiteral("autorizada");
    case TEstadoFiscalVenda::Denegado:
        return QStringLiteral("denegada");
    case TEstadoFiscalVenda::SessaoCFe:
        return QStringLiteral("enviado ao SAT, sem resposta registrada");
    case TEstadoFiscalVenda::CFeEmitido:
        return QStringLiteral("emitido");
    case TEstadoFiscalVenda::Cancelada:
        return cfe ? QStringLiteral("cancelado") : QStringLiteral("cancelada");
    case TEstadoFiscalVenda::Nenhum:
    case TEstadoFiscalVenda::Concluida:
        break;
    }
    return {};
}

// What the row holds, for the message of a transition refused.
QString Descrever(const TSituacaoFiscal& s)
{
    // Joins document, its state and the sale's own outcome, as in "a NFC-e 12 (chave ...)
    // autorizada, venda concluída". A document cancelled at the authority while OPERACAO is not
    // "C" does not get "venda cancelada", since the sale itself was not cancelled.
    QString texto = ComArtigo(s);
    const QString estado = EstadoDoDocumento(s);
    if (!estado.isEmpty())
        texto += QStringLiteral(" ") + estado;
    if (s.Estado() == TEstadoFiscalVenda::Cancelada && s.Colunas().Operacao.trimmed() == QLatin1String("C"))
        texto += QStringLiteral(", venda cancelada");
    else if (s.VendaConcluida())
        texto += QStringLiteral(", venda concluída");
    return texto;
}

// The row of a number and key that were never signed: no file, no answer.
std::vector<TRegistroFiscal::TValor> ValoresNumerado(int numero, const QString& chave)
{
    // Clearing NFE_ARQUIVO is what makes the row read as Numerado: with a key and an old file left
    // behind, EstadoDocumento would take it for a signed document. The old receipt and answer go
    // too, as they belong to an earlier document. Numerar and Substituir both start from these
    // values.
    return {{"NOTAFISCAL", numero},
            {"NFE_CHAVEACESSO", chave},
            {"NFE_ARQUIVO", Nulo()},
            {"NFE_TRANSMITIDO", QStringLiteral("OFFLINE")},
            {"NFE_RECIBO", Nulo()},
            {"NFE_SITUACAOSEFAZ", QString::fromUtf8(kSemRespostaSefaz)},
            {"NFE_SITUACAOCODIGO", Nulo()}};
}

} // namespace

// Names the state by itself, without the document or its number. The switch has no default, so
// compilers that check enum switches can report a state added later; a value outside the enum
// gives an empty text.
QString NomeEstadoFiscalVenda(TEstadoFiscalVenda estado)
{
    switch (estado) {
    case TEstadoFiscalVenda::Nenhum:
        return QStringLiteral("sem documento");
    case TEstadoFiscalVenda::Numerado:
        return QStringLiteral("numerada");
    case TEstadoFiscalVenda::Assinado:
        return QStringLiteral("assinada");
    case TEstadoFiscalVenda::Rejeitado:
        return QStringLiteral("rejeitada");
    case TEstadoFiscalVenda::Contingencia:
        return QStringLiteral("em contingência");
    case TEstadoFiscalVenda::Autorizado:
        return QStringLiteral("autorizada");
    case TEstadoFiscalVenda::Denegado:
        return QStringLiteral("denegada");
    case TEstadoFiscalVenda::SessaoCFe:
        return QStringLiteral("sessão do CF-e pendente");
    case TEstadoFiscalVenda::CFeEmitido:
        return QStringLiteral("CF-e emitido");
    case TEstadoFiscalVenda::Concluida:
        return QStringLiteral("concluída");
    case TEstadoFiscalVenda::Cancelada:
        return QStringLiteral("cancelada");
    }
    return {};
}

// Built by joining literals at compile time, which needs the column list as a macro and not as
// kSqlColunas. It takes the sale's CODIGO by position, unlike the named parameters used in Ler.
const char* const kSqlSituacaoFiscal = PDV_SQL_COLUNAS_FISCAIS "WHERE CODIGO=?";
#undef PDV_SQL_COLUNAS_FISCAIS

// Needs a sale that is not cancelled, has a key, a file or a session number, and is not both
// concluded and transmitted. A row with STATUS 'S' and NFE_TRANSMITIDO 'OFFLINE' therefore passes,
// and one with 'S' and 'SIM' does not. COALESCE matters because comparing NULL gives neither true
// nor false, which would drop the row. The outer parentheses keep the OR parts together when a
// query adds this after AND.
const char* const kSqlDocumentoPendente =
    "(COALESCE(TRIM(OPERACAO), '')<>'C' AND COALESCE(TRIM(NFE_SITUACAOSEFAZ), '')<>'CANCELADA' AND "
    "(COALESCE(TRIM(NFE_CHAVEACESSO), '')<>'' OR COALESCE(TRIM(NFE_ARQUIVO), '')<>'' OR "
    "COALESCE(NFE_LOTE, 0)>0) AND "
    "(COALESCE(TRIM(STATUS), '')<>'S' OR COALESCE(TRIM(NFE_TRANSMITIDO), '')<>'SIM'))";

// --- the state read -------------------------------------------------------------------

TSituacaoFiscal::TSituacaoFiscal(TColunasFiscais colunas) : FColunas(std::move(colunas)) {}

// Takes a fresh snapshot of one sale. A CODIGO without a row throws, so a returned snapshot stands
// for a sale that existed when it was read.
TSituacaoFiscal TSituacaoFiscal::Ler(QSqlDatabase principal, int codigoVenda)
{
    const char* const operacao = "ler a situação fiscal da venda";
    QSqlQuery q(persistencia::aberta(principal));
    q.setForwardOnly(true);
    persistencia::preparar(q, QLatin1String(kSqlColunas) + QStringLiteral("WHERE CODIGO=:CODIGO"), operacao);
    q.bindValue(QStringLiteral(":CODIGO"), codigoVenda);
    persistencia::executar(q, operacao);
    if (!q.next())
        throw EBancoDados("Venda " + std::to_string(codigoVenda) + " não encontrada.");
    return De(q.record());
}

TSituacaoFiscal TSituacaoFiscal::De(const QSqlRecord& venda)
{
    // The record must come from a SELECT with the shared column list, because values are fetched
    // by column name. The texts are not trimmed here: Aplicar later compares them with the row,
    // while the questions asked of the state trim where they need to.
    TColunasFiscais c;
    auto valor = [&venda](const char* coluna) { return venda.value(QLatin1String(coluna)); };
    c.Codigo = inteiro(valor("CODIGO"));
    c.NotaFiscal = inteiro(valor("NOTAFISCAL"));
    c.Chave = texto(valor("NFE_CHAVEACESSO"));
    c.Arquivo = texto(valor("NFE_ARQUIVO"));
    c.Transmitido = texto(valor("NFE_TRANSMITIDO"));
    c.Situacao = texto(valor("NFE_SITUACAOSEFAZ"));
    c.CodigoSituacao = texto(valor("NFE_SITUACAOCODIGO"));
    c.Recibo = texto(valor("NFE_RECIBO"));
    c.Lote = inteiro(valor("NFE_LOTE"));
    c.Status = texto(valor("STATUS"));
    c.Operacao = texto(valor("OPERACAO"));
    c.TipoNF = texto(valor("TIPONF"));
    c.Terminal = inteiro(valor("TERMINAL"));
    c.Operador = inteiro(valor("OPERADOR"));
    return TSituacaoFiscal(std::move(c));
}

// The key is asked before TIPONF, since it tells which document was really made even if the sale's
// type says otherwise. The model stands in digits 21 and 22 of the key, so mid(20, 2) giving "65"
// means NFC-e and "59" means CF-e. Without a full key, or with another model, TIPONF decides.
TTipoDocumento TSituacaoFiscal::Tipo() const
{
    const QString chave = Digitos44(Chave());
    if (!chave.isEmpty()) {
        const QString modelo = chave.mid(20, 2);
        if (modelo == QLatin1String("65"))
            return TTipoDocumento::NFCe;
        if (modelo == QLatin1String("59"))
            return TTipoDocumento::CFe;
    }
    if (Igual(FColunas.TipoNF, "NFCE"))
        return TTipoDocumento::NFCe;
    if (Igual(FColunas.TipoNF, "SAT"))
        return TTipoDocumento::CFe;
    return TTipoDocumento::Nenhum;
}

bool TSituacaoFiscal::VendaConcluida() const
{
    return Igual(FColunas.Status, "S");
}

// Digit 35 of an NFC-e key is its emission type, and 9 there marks offline contingency. Zero
// stands for no usable key. A CF-e key is laid out differently, and EstadoDocumento leaves for
// CF-e before it asks this.
int TSituacaoFiscal::TipoEmissao() const
{
    const QString chave = Digitos44(Chave());
    return chave.isEmpty() ? 0 : chave.at(34).digitValue();
}

// Digits 36 to 43 of an NFC-e key, as a number: "00001234" gives 1234, so leading zeros must be
// put back when a key is rebuilt. Eight digits always fit an int. Zero also stands for no usable
// key.
int TSituacaoFiscal::CodigoNumerico() const
{
    const QString chave = Digitos44(Chave());
    return chave.isEmpty() ? 0 : chave.mid(35, 8).toInt();
}

// The order of the tests decides the state. Cancellation comes first because a cancelled row keeps
// its key and file; then CF-e, which has its own columns; then, for an NFC-e, transmitted,
// unsigned, contingency and the answer's text. Moving a test changes the state of rows that
// satisfy two of them.
TEstadoFiscalVenda TSituacaoFiscal::EstadoDocumento() const
{
    if (Igual(FColunas.Operacao, "C") || Igual(FColunas.Situacao, "CANCELADA"))
        return TEstadoFiscalVenda::Cancelada;
    const bool temChave = !Chave().isEmpty();
    const bool temArquivo = !Arquivo().isEmpty();
    if (Tipo() == TTipoDocumento::CFe) {
        if (temChave)
            return TEstadoFiscalVenda::CFeEmitido;
        // NFE_LOTE holds the SAT session for a CF-e. A session without a key means something was
        // sent and its outcome is not recorded.
        return FColunas.Lote > 0 ? TEstadoFiscalVenda::SessaoCFe : TEstadoFiscalVenda::Nenhum;
    }
    if (!temChave)
        // A file without a key is no row this checkout writes; it is kept as a document sent.
        return temArquivo ? TEstadoFiscalVenda::Assinado : TEstadoFiscalVenda::Nenhum;
    // Tested before the file, so a transmitted document whose file name is missing still counts as
    // settled and not as merely numbered.
    if (Igual(FColunas.Transmitido, "SIM")) {
        bool numero = false;
        // A numeric code decides alone and the text is not looked at: 302 is a denial, 100 an
        // authorization. The text is used when the column is empty or not a number.
        const int cStat = FColunas.CodigoSituacao.trimmed().toInt(&numero);
        const bool denegada =
            numero ? Denegacao(cStat)
                   : Situacao().startsWith(QStringLiteral("Uso Denegado"), Qt::CaseInsensitive);
        return denegada ? TEstadoFiscalVenda::Denegado : TEstadoFiscalVenda::Autorizado;
    }
    if (!temArquivo)
        return TEstadoFiscalVenda::Numerado;
    // Comes before the answer's text, so a contingency document that was refused stays in
    // Contingencia instead of turning into Rejeitado. It was issued without the authority and
    // still has to be sent.
    if (TipoEmissao() == 9)
        return TEstadoFiscalVenda::Contingencia;
    // An empty text and the fixed no-answer text both mean that no reply is recorded. Other texts
    // count as a refusal.
    const QString situacao = Situacao();
    return situacao.isEmpty() || situacao == QLatin1String(kSemRespostaSefaz) ? TEstadoFiscalVenda::Assinado
                                                                              : TEstadoFiscalVenda::Rejeitado;
}

// Conclusion hides the document's state only where nothing is left to do with it. A concluded sale
// with a contingency NFC-e keeps Contingencia, so it goes on counting as pending until that is
// sent; a cancelled one stays Cancelada.
TEstadoFiscalVenda TSituacaoFiscal::Estado() const
{
    const TEstadoFiscalVenda documento = EstadoDocumento();
    if (VendaConcluida() && Entre(documento, {TEstadoFiscalVenda::Nenhum, TEstadoFiscalVenda::Autorizado,
                                              TEstadoFiscalVenda::Denegado, TEstadoFiscalVenda::CFeEmitido}))
        return TEstadoFiscalVenda::Concluida;
    return documento;
}

bool TSituacaoFiscal::Congelada() const
{
    // A number without a signed file does not freeze the sale, since the document can still be
    // made again under the same number.
    return !Entre(Estado(), {TEstadoFiscalVenda::Nenhum, TEstadoFiscalVenda::Numerado});
}

bool TSituacaoFiscal::Pendente() const
{
    // Leaves out Nenhum, Concluida and Cancelada. Autorizado, Denegado and CFeEmitido are here
    // because Estado reports them only while the sale itself is not concluded.
    return Entre(Estado(), {TEstadoFiscalVenda::Numerado, TEstadoFiscalVenda::Assinado,
                            TEstadoFiscalVenda::Rejeitado, TEstadoFiscalVenda::Contingencia,
                            TEstadoFiscalVenda::Autorizado, TEstadoFiscalVenda::Denegado,
                            TEstadoFiscalVenda::SessaoCFe, TEstadoFiscalVenda::CFeEmitido});
}

bool TSituacaoFiscal::TemDocumento() const
{
    // Looks at the columns alone, so a cancelled document still counts. These are the same three
    // signs kSqlDocumentoPendente tests: key, file or session.
    return !Chave().isEmpty() || !Arquivo().isEmpty() || FColunas.Lote > 0;
}

// The code column wins when it holds a number. Otherwise the code is taken from the front of the
// text: "204 - Duplicidade" gives 204, while a text without three digits, a dash and its blanks
// gives 0.
int TSituacaoFiscal::CodigoResposta() const
{
    bool numero = false;
    const int codigo = FColunas.CodigoSituacao.trimmed().toInt(&numero);
    if (numero)
        return codigo;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d{3}) - ")).match(Situacao());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString RespostaSefazEmPalavras(const TSituacaoFiscal& s)
{
    // TentarMaisTarde is asked first, so an answer that only calls for another try is not worded
    // as a refusal, even if its number is 200 or more. Lower statuses and an unknown code, 0, that
    // it does not take end in the neutral wording.
    const int cStat = s.CodigoResposta();
    if (TentarMaisTarde(cStat))
        return QStringLiteral("não processada pela SEFAZ");
    // The authority's rejections are its statuses from 200 on; a denial is settled, never kept so.
    if (cStat >= 200 && !StatusDenegada(cStat))
        return QStringLiteral("recusada pela SEFAZ");
    return QStringLiteral("não autorizada pela SEFAZ");
}

// A CF-e number is padded to six digits, so 123 shows as "000123". Before there is a key, the
// session or the file name identifies the document instead. A row whose kind is unknown is worded
// as an NFC-e.
QString TSituacaoFiscal::Documento() const
{
    const TTipoDocumento tipo = Tipo();
    const QString chave = Chave();
    if (tipo == TTipoDocumento::CFe) {
        if (!chave.isEmpty())
            return QStringLiteral("CF-e %1 (chave %2)")
                .arg(QString::number(FColunas.NotaFiscal).rightJustified(6, QLatin1Char('0')), chave);
        if (FColunas.Lote > 0)
            return QStringLiteral("CF-e da sessão %1").arg(FColunas.Lote);
        return {};
    }
    if (!chave.isEmpty())
        return QStringLiteral("NFC-e %1 (chave %2)").arg(FColunas.NotaFiscal).arg(chave);
    if (!Arquivo().isEmpty())
        return QStringLiteral("NFC-e do arquivo %1").arg(Arquivo());
    return {};
}

QString TSituacaoFiscal::Impedimento(bool fiscal, const QString& natureza) const
{
    // An open sale whose document the authority holds cancelled is still one only its kind's
    // terminal can tell about (F5 there says it cannot be concluded with it).
    const bool canceladaAberta = Estado() == TEstadoFiscalVenda::Cancelada && !VendaConcluida();
    // An empty result means that nothing stands in the way. Sales without a document, and those
    // concluded or cancelled for good, pass on any terminal.
    if (!TemDocumento() || !(Pendente() || canceladaAberta))
        return {};
    const QString estado = EstadoDoDocumento(*this);
    // The document's kind must match the terminal's: a pending CF-e needs a fiscal terminal set to
    // "SAT", and the rest need one set to "NFCE". Both comparisons are exact, so another spelling
    // brings up the message.
    if (Tipo() == TTipoDocumento::CFe) {
        if (fiscal && natureza == QLatin1String("SAT"))
            return {};
        return QStringLiteral("Esta venda tem o %1 %2. Este terminal não está configurado para o SAT: "
                              "para finalizá-la (F5), configure-o como fiscal, SAT CF-e, com o SAT em que "
                              "ela foi enviada (F10, Configurações). Nada foi gravado.")
            .arg(Documento(), estado);
    }
    if (fiscal && natureza == QLatin1String("NFCE"))
        return {};
    return QStringLiteral("Esta venda tem a %1 %2. Este terminal não está configurado para a NFC-e: "
                          "para finalizá-la (F5), configure-o como fiscal, NFC-e, com o certificado "
                          "digital e o CSC da loja (F10, Configurações). Nada foi gravado.")
        .arg(Documento(), estado);
}

// Builds the refusal text without checking whether one is due; that question belongs to Congelada.
// Asked of a sale without a document, it would have no state to name.
QString TSituacaoFiscal::RecusaAlteracao() const
{
    return QStringLiteral("Esta venda já tem %1 %2: nada dela pode ser alterado. Finalize-a com F5.")
        .arg(ComArtigo(*this), EstadoDoDocumento(*this));
}

// On a fiscal terminal, whatever is not exactly "SAT" counts as NFC-e, an empty natureza included.
// A terminal that is not fiscal has no kind.
TTipoDocumento TipoDocumentoDoTerminal(bool fiscal, const QString& natureza)
{
    if (!fiscal)
        return TTipoDocumento::Nenhum;
    return natureza == QLatin1String("SAT") ? TTipoDocumento::CFe : TTipoDocumento::NFCe;
}

// Lists a terminal's open sales that hold a document, in CODIGO order. An absent tipo accepts
// every kind, and exceto is the operator whose sales are left out, with 0 leaving out nobody.
std::vector<TSituacaoFiscal> VendasAbertasComDocumento(QSqlDatabase principal, int terminal,
                                                       std::optional<TTipoDocumento> tipo, int exceto)
{
    const char* const operacao = "ler as vendas abertas com documento fiscal";
    QSqlQuery q(persistencia::aberta(principal));
    q.setForwardOnly(true);
    persistencia::preparar(q,
                           QLatin1String(kSqlColunas) +
                               QStringLiteral("WHERE TERMINAL=:TERMINAL AND STATUS='ABERTO' AND ") +
                               QLatin1String(kSqlDocumentoPendente) + QStringLiteral(" ORDER BY CODIGO"),
                           operacao);
    q.bindValue(QStringLiteral(":TERMINAL"), terminal);
    persistencia::executar(q, operacao);
    std::vector<TSituacaoFiscal> vendas;
    while (q.next()) {
        TSituacaoFiscal s = TSituacaoFiscal::De(q.record());
        // The SQL condition is wider than Pendente and cannot tell the kind, which may come from
        // digits inside the key, so both are settled here from the snapshot.
        if (!s.Pendente() || (tipo && s.Tipo() != *tipo) || (exceto != 0 && s.Colunas().Operador == exceto))
            continue;
        vendas.push_back(std::move(s));
    }
    return vendas;
}

QString DescreverVendas(const std::vector<TSituacaoFiscal>& vendas)
{
    QStringList linhas;
    // The description goes into the last arg, because a percent sign followed by a digit in its
    // text would be filled by a later one. No sales give an empty text.
    for (const TSituacaoFiscal& s : vendas)
        linhas << QStringLiteral("- venda %1, operador(a) %2: %3")
                      .arg(s.Codigo())
                      .arg(s.Colunas().Operador)
                      .arg(Descrever(s));
    return linhas.join(QLatin1Char('\n'));
}

// Finds concluded sales whose contingency NFC-e has not reached the authority, with the issue date
// of each. Open sales are left to VendasAbertasComDocumento.
std::vector<TContingenciaNaoEnviada> ContingenciasNaoEnviadas(QSqlDatabase principal, int terminal)
{
    const char* const operacao = "ler as NFC-e em contingência não enviadas";
    QSqlQuery q(persistencia::aberta(principal));
    q.setForwardOnly(true);
    // Adds EMISSAO to the shared column list by text replacement. If the list's ending changes,
    // nothing is replaced, the record lacks the column and the date comes out invalid.
    persistencia::preparar(q,
                           QString::fromLatin1(kSqlColunas).replace(QStringLiteral(" FROM VENDAS "),
                                                              QStringLiteral(", EMISSAO FROM VENDAS ")) +
                               QStringLiteral("WHERE TERMINAL=:TERMINAL AND STATUS='S' AND "
                                              "COALESCE(TRIM(NFE_TRANSMITIDO), '')<>'SIM' AND ") +
                               QLatin1String(kSqlDocumentoPendente) + QStringLiteral(" ORDER BY CODIGO"),
                           operacao);
    q.bindValue(QStringLiteral(":TERMINAL"), terminal);
    persistencia::executar(q, operacao);
    std::vector<TContingenciaNaoEnviada> documentos;
    while (q.next()) {
        TSituacaoFiscal s = TSituacaoFiscal::De(q.record());
        // SQL sees an untransmitted row but not the emission type inside the key, so signed or
        // refused normal NFC-e are dropped here.
        if (s.EstadoDocumento() != TEstadoFiscalVenda::Contingencia)
            continue;
        documentos.push_back({std::move(s), q.value(QStringLiteral("EMISSAO")).toDate()});
    }
    return documentos;
}

QString DescreverContingencias(const std::vector<TContingenciaNaoEnviada>& documentos)
{
    QStringList linhas;
    // One line per document with its number, issue date as day/month/year, and sale. An empty list
    // gives an empty text.
    for (const TContingenciaNaoEnviada& d : documentos)
        linhas << QStringLiteral("- NFC-e %1 de %2 (venda %3)")
                      .arg(d.Situacao.Numero())
                      .arg(d.Emissao.toString(QStringLiteral("dd/MM/yyyy")))
                      .arg(d.Situacao.Codigo());
    return linhas.join(QLatin1Char('\n'));
}

// --- the writer -------------------------------------------------------------------------

TRegistroFiscal::TRegistroFiscal(QSqlDatabase principal, int codigoVenda)
    : FPrincipal(std::move(principal)), FCodigoVenda(codigoVenda)
{
}

// Reads the row again instead of keeping it, so the object holds no state that could go stale
// between steps.
TSituacaoFiscal TRegistroFiscal::Ler() const
{
    return TSituacaoFiscal::Ler(FPrincipal, FCodigoVenda);
}

// The single way the steps below reach the row. It refuses a start state the step does not list,
// writes under the condition that the row is unchanged since the snapshot, and returns the row as
// it stands afterwards. Both refusals throw ETransicaoFiscal with a description of what the sale
// holds.
TSituacaoFiscal TRegistroFiscal::Aplicar(const TSituacaoFiscal& atual, const TTransicao& transicao)
{
    const QString nome = QString::fromUtf8(transicao.Nome);
    if (std::find(transicao.De.begin(), transicao.De.end(), atual.Estado()) == transicao.De.end())
        throw ETransicaoFiscal(QStringLiteral("Não é possível gravar %1 da venda %2: ela tem %3.")
                                   .arg(nome)
                                   .arg(FCodigoVenda)
                                   .arg(Descrever(atual))
                                   .toStdString());

    QString sql = QStringLiteral("UPDATE VENDAS SET ");
    // Column names come from the literals in the steps and go into the text; the values are bound
    // as :V0, :V1 and so on. The numbering here must match the binding loop below.
    for (std::size_t i = 0; i < transicao.Valores.size(); ++i)
        sql += (i ? QStringLiteral(", ") : QString()) + QLatin1String(transicao.Valores[i].Coluna) +
               QStringLiteral("=:V%1").arg(i);
    // The state it expects: the row's fiscal columns as they were read.
    sql +=
        QStringLiteral(" WHERE CODIGO=:CODIGO AND COALESCE(NOTAFISCAL, 0)=:E_NOTAFISCAL "
                       "AND COALESCE(NFE_CHAVEACESSO, '')=:E_CHAVE AND COALESCE(NFE_ARQUIVO, '')=:E_ARQUIVO "
                       "AND COALESCE(NFE_TRANSMITIDO, '')=:E_TRANSMITIDO AND COALESCE(NFE_LOTE, 0)=:E_LOTE "
                       "AND COALESCE(NFE_SITUACAOSEFAZ, '')=:E_SITUACAO AND COALESCE(STATUS, '')=:E_STATUS "
                       "AND COALESCE(OPERACAO, '')=:E_OPERACAO");
    // These expected values make the update conditional: if another process signed the document in
    // between, NFE_ARQUIVO differs and no row matches. COALESCE lets a NULL column match the empty
    // text or zero of the snapshot. NFE_RECIBO and NFE_SITUACAOCODIGO are not compared, so a
    // change to those alone goes unnoticed.
    const TColunasFiscais& e = atual.Colunas();
    const std::string operacao = "gravar " + nome.toStdString();
    int linhas = 0;
    // Holds the whole write, from opening the transaction to its confirmation, so it can be run
    // again from the start. It sets linhas anew on each run that gets past the update.
    auto escrever = [&] {
        // Joins a transaction already open on the connection, in which case propria() is false. A
        // step that must be committed by itself cannot accept that, since the caller could still
        // undo it.
        persistencia::TransacaoLocal transacao(FPrincipal);
        // A record that must outlive the process is committed at once.
        if (!transicao.NaTransacaoDoChamador && !transacao.propria())
            throw EZURoException("Não foi possível " + operacao + ": há uma transação aberta.");
        QSqlQuery q(FPrincipal);
        persistencia::preparar(q, sql, operacao.c_str());
        for (std::size_t i = 0; i < transicao.Valores.size(); ++i)
            q.bindValue(QStringLiteral(":V%1").arg(i), transicao.Valores[i].Valor);
        q.bindValue(QStringLiteral(":CODIGO"), FCodigoVenda);
        q.bindValue(QStringLiteral(":E_NOTAFISCAL"), e.NotaFiscal);
        q.bindValue(QStringLiteral(":E_CHAVE"), e.Chave);
        q.bindValue(QStringLiteral(":E_ARQUIVO"), e.Arquivo);
        q.bindValue(QStringLiteral(":E_TRANSMITIDO"), e.Transmitido);
        q.bindValue(QStringLiteral(":E_LOTE"), e.Lote);
        q.bindValue(QStringLiteral(":E_SITUACAO"), e.Situacao);
        q.bindValue(QStringLiteral(":E_STATUS"), e.Status);
        q.bindValue(QStringLiteral(":E_OPERACAO"), e.Operacao);
        persistencia::executar(q, operacao.c_str());
        linhas = q.numRowsAffected();
        // The companion work runs after the row was really changed and inside the same
        // transaction, so an exception from it keeps the confirmation below from being reached.
        if (linhas == 1 && transicao.Junto)
            transicao.Junto(FPrincipal);
        transacao.confirmar(operacao.c_str());
    };
    // In the caller's transaction the write is tried once, because repeating it alone would not
    // repeat what the caller did before it. A step that owns its transaction can be repeated
    // whole.
    if (transicao.NaTransacaoDoChamador)
        escrever();
    else
        persistencia::repetirEmConflito(operacao.c_str(), escrever);
    // No matching row means the sale changed after the snapshot was read. It is read again so that
    // the message can say what it holds now.
    if (linhas != 1) {
        const TSituacaoFiscal agora = Ler();
        throw ETransicaoFiscal(
            QStringLiteral("A venda %1 foi alterada por outro processo enquanto se gravava %2: "
                           "nada foi gravado. Ela tem agora %3.")
                .arg(FCodigoVenda)
                .arg(nome, Descrever(agora))
                .toStdString());
    }
    // The fresh snapshot is what the next step must be given; the old one no longer matches the
    // row and would be refused.
    return Ler();
}

// Gives the sale its number and key before anything is signed. Repeating it at Numerado may change
// the key but not the number: a sale that holds 12 can be numbered 12 again, not 13. An empty cpf
// leaves the customer's column as it is.
TSituacaoFiscal TRegistroFiscal::Numerar(const TSituacaoFiscal& atual, int numero, const QString& chave,
                                         const QString& cpf)
{
    // A number once committed stays the sale's: only its document may be made again.
    if (atual.Estado() == TEstadoFiscalVenda::Numerado && numero != atual.Numero())
        throw ETransicaoFiscal(QStringLiteral("A venda %1 já tem a NFC-e %2: o número %3 não é dela.")
                                   .arg(FCodigoVenda)
                                   .arg(atual.Numero())
                                   .arg(numero)
                                   .toStdString());
    TTransicao t{"a numeração da NFC-e",
                 {TEstadoFiscalVenda::Nenhum, TEstadoFiscalVenda::Numerado},
                 ValoresNumerado(numero, chave)};
    if (!cpf.isEmpty())
        t.Valores.push_back({"CLIENTECPFCNPJ", cpf});
    return Aplicar(atual, t);
}

TSituacaoFiscal TRegistroFiscal::Assinar(const TSituacaoFiscal& atual, const QString& arquivo)
{
    // The key is not written here, so Numerar or Substituir must have stored it. Signing again
    // after a refusal wipes the old answer, which takes the row from Rejeitado back to Assinado;
    // with emission type 9 in the key it reads as Contingencia instead. From Contingencia no new
    // file is accepted.
    return Aplicar(
        atual, {"o arquivo assinado da NFC-e",
                {TEstadoFiscalVenda::Numerado, TEstadoFiscalVenda::Assinado, TEstadoFiscalVenda::Rejeitado},
                {{"NFE_ARQUIVO", arquivo},
                 // Signed after its schema validation.
                 {"NFE_VALIDADO", QStringLiteral("SIM")},
                 {"NFE_TRANSMITIDO", QStringLiteral("OFFLINE")},
                 {"NFE_RECIBO", Nulo()},
                 {"NFE_SITUACAOSEFAZ", QString::fromUtf8(kSemRespostaSefaz)},
                 {"NFE_SITUACAOCODIGO", Nulo()}}});
}

TSituacaoFiscal TRegistroFiscal::Registrar(const TSituacaoFiscal& atual, const TRespostaDocumento& resposta)
{
    // Stores the full answer, key and file included, and the resulting state follows from the
    // values: transmitted with 100 reads as Autorizado, transmitted with 302 as Denegado, and not
    // transmitted falls back to the file and text rules. A status of 0 or less is stored as NULL,
    // so that EstadoDocumento turns to the text.
    return Aplicar(
        atual,
        {"a resposta da SEFAZ à NFC-e",
         {TEstadoFiscalVenda::Assinado, TEstadoFiscalVenda::Rejeitado, TEstadoFiscalVenda::Contingencia},
         {{"NFE_ARQUIVO", TextoOuNulo(resposta.Arquivo)},
          {"NFE_CHAVEACESSO", resposta.Chave},
          {"NFE_VALIDADO", QStringLiteral("SIM")},
          {"NFE_RECIBO", resposta.Recibo},
          {"NFE_SITUACAOSEFAZ", Cortado(resposta.Situacao)},
          {"NFE_SITUACAOCODIGO",
           resposta.CodigoStatus > 0 ? QVariant(QString::number(resposta.CodigoStatus)) : Nulo()},
          {"NFE_TRANSMITIDO", resposta.Transmitido ? QStringLiteral("SIM") : QStringLiteral("OFFLINE")}}});
}

TSituacaoFiscal TRegistroFiscal::Recusar(const TSituacaoFiscal& atual, int cStat, const QString& situacao)
{
    // Touches the answer and nothing else, so key, file and the transmitted mark survive. A normal
    // NFC-e then reads as Rejeitado and a contingency one stays in Contingencia, ready to be sent
    // again.
    return Aplicar(
        atual,
        {"a resposta da SEFAZ à NFC-e",
         {TEstadoFiscalVenda::Assinado, TEstadoFiscalVenda::Rejeitado, TEstadoFiscalVenda::Contingencia},
         {{"NFE_SITUACAOSEFAZ", Cortado(situacao)}, {"NFE_SITUACAOCODIGO", QString::number(cStat)}}});
}

TSituacaoFiscal TRegistroFiscal::RegistrarCancelada(const TSituacaoFiscal& atual, int cStat,
                                                    const QString& protocolo)
{
    // For a document found cancelled at the authority while the sale was not being cancelled.
    // "CANCELADA" alone makes the state Cancelada; OPERACAO and STATUS are left, so an open sale
    // stays open and Liberar can still free it. Without a protocol that column is not touched.
    TTransicao t{
        "o cancelamento da NFC-e na SEFAZ",
        {TEstadoFiscalVenda::Assinado, TEstadoFiscalVenda::Rejeitado, TEstadoFiscalVenda::Contingencia},
        {{"NFE_SITUACAOSEFAZ", QStringLiteral("CANCELADA")},
         {"NFE_SITUACAOCODIGO", QString::number(cStat)},
         {"NFE_TRANSMITIDO", QStringLiteral("SIM")},
         {"CANCELAMENTO_CODIGORETORNO", cStat}}};
    if (!protocolo.isEmpty())
        t.Valores.push_back({"CANCELAMENTO_PROTOCOLO", protocolo});
    return Aplicar(atual, t);
}

TSituacaoFiscal TRegistroFiscal::Devolver(const TSituacaoFiscal& atual, int cStat, const QString& situacao)
{
    // Takes number, key and file off the sale, so an open NFC-e sale reads as Nenhum and can be
    // numbered afresh. The answer stays as a record of why. Contingencia is not accepted: a
    // document issued that way cannot give its number back.
    return Aplicar(atual, {"a devolução do número da NFC-e",
                           {TEstadoFiscalVenda::Assinado, TEstadoFiscalVenda::Rejeitado},
                           {{"NOTAFISCAL", 0},
                            {"NFE_CHAVEACESSO", Nulo()},
                            {"NFE_ARQUIVO", Nulo()},
                            {"NFE_VALIDADO", Nulo()},
                            {"NFE_TRANSMITIDO", Nulo()},
                            {"NFE_RECIBO", Nulo()},
                            {"NFE_SITUACAOSEFAZ", Cortado(situacao)},
                            {"NFE_SITUACAOCODIGO", QString::number(cStat)}}});
}

TSituacaoFiscal TRegistroFiscal::Liberar(const TSituacaoFiscal& atual, int cStat, const QString& situacao)
{
    // A concluded sale keeps its document whatever became of it.
    if (atual.VendaConcluida())
        throw ETransicaoFiscal(QStringLiteral("A venda %1 já foi concluída: a NFC-e %2 não pode deixá-la.")
                                   .arg(FCodigoVenda)
                                   .arg(atual.Numero())
                                   .toStdString());
    // Unlike Devolver, this also accepts Cancelada. Writing situacao over "CANCELADA" is needed
    // there, because that text would keep the state cancelled even without a key. The cancellation
    // columns are cleared as well, so they do not pass to the sale's next document.
    return Aplicar(atual, {"a liberação da venda da NFC-e",
                           {TEstadoFiscalVenda::Assinado, TEstadoFiscalVenda::Rejeitado,
                            TEstadoFiscalVenda::Cancelada},
                           {{"NOTAFISCAL", 0},
                            {"NFE_CHAVEACESSO", Nulo()},
                            {"NFE_ARQUIVO", Nulo()},
                            {"NFE_VALIDADO", Nulo()},
                            {"NFE_TRANSMITIDO", Nulo()},
                            {"NFE_RECIBO", Nulo()},
                            {"NFE_SITUACAOSEFAZ", Cortado(situacao)},
                            {"NFE_SITUACAOCODIGO", QString::number(cStat)},
                            {"CANCELAMENTO_CODIGORETORNO", QVariant(QMetaType(QMetaType::Int))},
                            {"CANCELAMENTO_PROTOCOLO", Nulo()}}});
}

// Puts a new number and key in place of a document that got no authorization, as when 12 gives way
// to 13. Both must differ from the old ones. The row goes back to Numerado, without file or
// answer, and Assinar has to follow.
TSituacaoFiscal TRegistroFiscal::Substituir(const TSituacaoFiscal& atual, int numero, const QString& chave,
                                            const QString& cpf)
{
    if (numero == atual.Numero() || chave == atual.Chave())
        throw ETransicaoFiscal(QStringLiteral("A venda %1: a NFC-e %2 não substitui a si mesma.")
                                   .arg(FCodigoVenda)
                                   .arg(numero)
                                   .toStdString());
    TTransicao t{"a substituição da NFC-e em contingência",
                 {TEstadoFiscalVenda::Assinado, TEstadoFiscalVenda::Rejeitado},
                 ValoresNumerado(numero, chave)};
    if (!cpf.isEmpty())
        t.Valores.push_back({"CLIENTECPFCNPJ", cpf});
    return Aplicar(atual, t);
}

TSituacaoFiscal TRegistroFiscal::Retomar(const TSituacaoFiscal& atual, int numero,
                                         const TRespostaDocumento& resposta)
{
    // The Concluida state below would also admit a sale whose NFC-e was authorized, so the
    // document itself is checked here. Replacing an authorized one would lose the sale's valid
    // document.
    if (!atual.VendaConcluida() || atual.EstadoDocumento() != TEstadoFiscalVenda::Denegado)
        throw ETransicaoFiscal(QStringLiteral("A venda %1 não está concluída com uma NFC-e denegada: a NFC-e %2 "
                                              "não volta a ela.")
                                   .arg(FCodigoVenda)
                                   .arg(numero)
                                   .toStdString());
    // STATUS is not written, so the sale remains concluded while its denied NFC-e gives way to the
    // authorized one.
    return Aplicar(atual, {"a NFC-e autorizada que volta à venda",
                           {TEstadoFiscalVenda::Concluida},
                           {{"NOTAFISCAL", numero},
                            {"NFE_CHAVEACESSO", resposta.Chave},
                            {"NFE_ARQUIVO", TextoOuNulo(resposta.Arquivo)},
                            {"NFE_RECIBO", resposta.Recibo},
                            {"NFE_SITUACAOSEFAZ", Cortado(resposta.Situacao)},
                            {"NFE_SITUACAOCODIGO", QString::number(resposta.CodigoStatus)},
                            {"NFE_TRANSMITIDO", QStringLiteral("SIM")}}});
}

TSituacaoFiscal TRegistroFiscal::AbrirSessao(const TSituacaoFiscal& atual, int sessao)
{
    // Recording the session before the answer is known lets a sale interrupted in between be
    // recognised as SessaoCFe. That state is accepted too, so a new attempt can replace the
    // session number.
    TTransicao t{"a sessão do CF-e", {TEstadoFiscalVenda::Nenhum, TEstadoFiscalVenda::SessaoCFe},
                 {{"NFE_LOTE", sessao}}};
    // A refusal of an earlier send is no answer to this one.
    if (!atual.Situacao().isEmpty() || !atual.Colunas().CodigoSituacao.trimmed().isEmpty()) {
        t.Valores.push_back({"NFE_SITUACAOSEFAZ", Nulo()});
        t.Valores.push_back({"NFE_SITUACAOCODIGO", Nulo()});
    }
    return Aplicar(atual, t);
}

TSituacaoFiscal TRegistroFiscal::RecusarCFe(const TSituacaoFiscal& atual, int codigo, const QString& situacao)
{
    // Setting the session to 0 brings the sale back to Nenhum, where its type can change or
    // another session can open. The refusal's text and code stay until AbrirSessao clears them.
    return Aplicar(atual, {"a recusa do CF-e pelo SAT",
                           {TEstadoFiscalVenda::SessaoCFe},
                           {{"NFE_LOTE", 0},
                            {"NFE_SITUACAOSEFAZ", Cortado(situacao)},
                            {"NFE_SITUACAOCODIGO", QString::number(codigo)}}});
}

TSituacaoFiscal TRegistroFiscal::RegistrarCFe(const TSituacaoFiscal& atual, const QString& arquivo,
                                              const QString& chave, int numero)
{
    // The key is what turns the row into CFeEmitido. The session number in NFE_LOTE is left as it
    // was, and no longer matters to the state once there is a key. Nenhum is accepted as well, for
    // a CF-e whose session is not on the row.
    return Aplicar(atual, {"o CF-e emitido",
                           {TEstadoFiscalVenda::Nenhum, TEstadoFiscalVenda::SessaoCFe},
                           {{"NFE_ARQUIVO", TextoOuNulo(arquivo)},
                            {"NFE_CHAVEACESSO", chave},
                            {"NFE_TRANSMITIDO", QStringLiteral("SIM")},
                            {"NOTAFISCAL", numero}}});
}

// Allowed only while the sale has no document, since a number or a session already ties it to a
// kind. TIPONF, MODELO and SERIE change together; a kind other than NFC-e or CF-e gives "PDV" in
// the three.
TSituacaoFiscal TRegistroFiscal::MudarTipo(const TSituacaoFiscal& atual, TTipoDocumento tipo)
{
    QString tipoNF = QStringLiteral("PDV"), modelo = QStringLiteral("PDV");
    QVariant serie = QStringLiteral("PDV");
    if (tipo == TTipoDocumento::NFCe) {
        tipoNF = QStringLiteral("NFCE");
        modelo = QStringLiteral("65");
        serie = QStringLiteral("1");
    } else if (tipo == TTipoDocumento::CFe) {
        tipoNF = QStringLiteral("SAT");
        modelo = QStringLiteral("59");
        serie = QString(QLatin1String(""));
    }
    return Aplicar(atual, {"o tipo de documento da venda",
                           {TEstadoFiscalVenda::Nenhum},
                           {{"TIPONF", tipoNF}, {"MODELO", modelo}, {"SERIE", serie}}});
}

TSituacaoFiscal TRegistroFiscal::Concluir(const TSituacaoFiscal& atual)
{
    // Nenhum is accepted below for a sale of no fiscal kind. One typed NFCE or SAT has to bring
    // its document first.
    if (atual.Estado() == TEstadoFiscalVenda::Nenhum && atual.Tipo() != TTipoDocumento::Nenhum)
        throw ETransicaoFiscal(QStringLiteral("A venda %1 não tem documento fiscal: não pode ser concluída.")
                                   .arg(FCodigoVenda)
                                   .toStdString());
    // Numbered, signed, refused and open-session documents are missing from the list, as their
    // outcome is still unknown or negative. Afterwards the state reads Concluida, except for
    // Contingencia, which stays until it is sent.
    TTransicao t{"a conclusão da venda",
                 {TEstadoFiscalVenda::Nenhum, TEstadoFiscalVenda::Autorizado, TEstadoFiscalVenda::Denegado,
                  TEstadoFiscalVenda::Contingencia, TEstadoFiscalVenda::CFeEmitido},
                 {{"STATUS", QStringLiteral("S")}}};
    // The conclusion may join the caller's transaction, so that STATUS and the caller's other
    // writes are kept or undone together.
    t.NaTransacaoDoChamador = true;
    return Aplicar(atual, t);
}

TSituacaoFiscal TRegistroFiscal::Cancelar(const TSituacaoFiscal& atual,
                                          const TCancelamentoFiscal& cancelamento,
                                          std::function<void(QSqlDatabase)> junto)
{
    // Estado gives Contingencia for open and concluded sales alike, so the list below cannot tell
    // them apart and STATUS is asked here.
    if (atual.Estado() == TEstadoFiscalVenda::Contingencia && !atual.VendaConcluida())
        throw ETransicaoFiscal(QStringLiteral("A venda %1 ainda não foi concluída: não pode ser cancelada.")
                                   .arg(FCodigoVenda)
                                   .toStdString());
    TTransicao t{"o cancelamento da venda",
                 {TEstadoFiscalVenda::Concluida, TEstadoFiscalVenda::Contingencia},
                 {{"OPERACAO", QStringLiteral("C")},
                  {"NFE_SITUACAOSEFAZ", QStringLiteral("CANCELADA")},
                  {"CANCELAMENTO_DATA", cancelamento.Data}}};
    // Reason, return code and protocol are written only when given, leaving the columns as they
    // were otherwise. The return code is an optional, so a code of 0 still counts as given.
    if (!cancelamento.Motivo.isEmpty())
        t.Valores.push_back({"CANCELAMENTO_MOTIVO", cancelamento.Motivo});
    if (cancelamento.CodigoRetorno)
        t.Valores.push_back({"CANCELAMENTO_CODIGORETORNO", *cancelamento.CodigoRetorno});
    if (!cancelamento.Protocolo.isEmpty())
        t.Valores.push_back({"CANCELAMENTO_PROTOCOLO", cancelamento.Protocolo});
    t.NaTransacaoDoChamador = true;
    // Runs inside the transaction of the cancellation, and only once the row was changed, so the
    // caller's related writes do not happen for a refused cancellation.
    t.Junto = std::move(junto);
    return Aplicar(atual, t);
}
