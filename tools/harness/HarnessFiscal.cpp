/*
 * Supports the fiscal fault harness on both sides. For the worker processes it reads settings from
 * the environment and runs a cancellation without a window; for the harness it compares the
 * database with the documents issued once the sales are over. The checks share one convention:
 * each appends its findings to a text stream and counts them, and a row that cannot be read counts
 * as a finding, so a failed query does not pass for agreement. The document's figures come from
 * ValoresNFe, go through LivrosDiferentes and end in CrediarioDiferente, while the lines a worker
 * wrote become records in CancelamentosCortados that ConferirCancelamentosCortados judges. The
 * factories at the end choose the SAT or NFC-e half by name.
 */
#include "HarnessFiscal.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <QSqlQuery>
#include <QVariant>

#include "Abort.h"
#include "CancelamentoVenda.h"
#include "Crediario.h"
#include "DialogosEmitidas.h"
#include "SATEmuladorCheckout.h"

namespace harness
{

std::string Ambiente(const char* nome)
{
    const char* valor = std::getenv(nome);
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    // Callers therefore cannot tell an unset variable from an empty one.
    return valor ? valor : "";
}

TImpressorasTerminal::TImpressorasTerminal(const std::string& raiz, int terminal)
{
    std::filesystem::create_directories(raiz + "/impressora");
    std::filesystem::create_directories(raiz + "/impressora-sem-papel");
    FPronta = std::make_unique<pdvtest::TEmuladorImpressora>(raiz + "/impressora");
    FSemPapel = std::make_unique<pdvtest::TEmuladorImpressora>(raiz + "/impressora-sem-papel", "sem-papel");
    // An empty port is the sign that an emulator did not start. Throwing here still destroys both
    // members already built, so the one that did start is released with them.
    if (FPronta->Porta().empty() || FSemPapel->Porta().empty())
        throw std::runtime_error("escpos-emu did not start for terminal " + std::to_string(terminal));
}

// Defaulted here and not in the header, because there TEmuladorImpressora is only forward-declared
// and unique_ptr needs the complete type to delete it.
TImpressorasTerminal::~TImpressorasTerminal() = default;

std::string TImpressorasTerminal::Portas() const
{
    return FPronta->Porta() + ";" + FSemPapel->Porta();
}

TTrabalhoComImpressoras::TTrabalhoComImpressoras() : FSorteio(std::random_device{}())
{
    const std::string portas = Ambiente("PDV_HARNESS_IMPRESSORAS");
    // "A;B" gives FPronta "A" and FSemPapel "B". Without a semicolon, substr takes the whole text
    // as the ready printer and FSemPapel stays empty, which turns the out-of-paper draw off.
    const std::size_t separador = portas.find(';');
    FPronta = portas.substr(0, separador);
    if (separador != std::string::npos)
        FSemPapel = portas.substr(separador + 1);
    FSemFalhas = Ambiente("PDV_HARNESS_SEM_FALHAS") == "1";
}

bool TTrabalhoComImpressoras::SortearSemPapel()
{
    // The range 0 to 4 includes both ends, so a zero comes up one time in five. The tests before
    // it short-circuit, so no random number is consumed when faults are off or there is no second
    // printer.
    return !FSemFalhas && !FSemPapel.empty() && std::uniform_int_distribution<int>(0, 4)(FSorteio) == 0;
}

std::optional<std::string> CancelarComoAJanela(TContextoPrincipal& contexto,
                                               const std::function<bool(TCancelamentoVenda&)>& cancelar,
                                               const std::function<void(const std::string&)>& anotar)
{
    std::optional<std::string> ultima;
    TDialogosEmitidas dialogos;
    // Captures `ultima` by reference, so each message overwrites the one before and the last one
    // shown becomes the reason returned.
    dialogos.MostrarMensagem = [&ultima, &anotar](const QString& texto, const QString& titulo, bool) {
        ultima = texto.toStdString();
        anotar(titulo.toStdString() + ": " + texto.toStdString());
    };
    dialogos.Confirmar = [](const QString&, const QString&) { return true; };
    dialogos.MostrarStatusNFe = [](const QString&, const QString&, bool) {};
    bool cancelada = false;
    try {
        // Built inside the try, so an exception from the constructor is also turned into a reason
        // instead of leaving the function.
        TCancelamentoVenda cancelamento(contexto, nullptr, dialogos);
        cancelada = cancelar(cancelamento);
    } catch (const EAbort&) {
    } catch (const std::exception& erro) {
        ultima = erro.what();
    }
    // Success wins over any message shown on the way. Without success the caller always gets a
    // text, even when no message appeared.
    if (cancelada)
        return std::nullopt;
    return ultima.value_or("not cancelled");
}

int Congeladas(QSqlDatabase principal, const std::vector<int>& terminais, std::ostringstream& problemas)
{
    int congeladas = 0;
    QSqlQuery q(principal);
    for (int terminal : terminais) {
        // Items with status 'C' are left out of the count, so a sale reported with 0 items may
        // still have cancelled ones. The COALESCE calls let a sale that has no key yet print as an
        // empty one.
        q.prepare("SELECT V.CODIGO, V.NOTAFISCAL, COALESCE(V.NFE_CHAVEACESSO, ''), "
                  "COALESCE(V.NFE_TRANSMITIDO, ''), "
                  "(SELECT COUNT(*) FROM VENDAS_ITENS I WHERE I.CODIGO=V.CODIGO AND I.STATUS<>'C') "
                  "FROM VENDAS V WHERE V.TERMINAL=? AND V.STATUS='ABERTO' ORDER BY V.CODIGO");
        q.addBindValue(terminal);
        if (!q.exec()) {
            // A terminal whose query fails adds one to the count, so the result is not zero merely
            // because nothing could be read.
            ++congeladas;
            problemas << " the open sales of terminal " << terminal << " could not be read;";
            continue;
        }
        while (q.next()) {
            ++congeladas;
            problemas << " sale " << q.value(0).toInt() << " of terminal " << terminal
                      << " frozen: open with " << q.value(4).toInt() << " items, number "
                      << q.value(1).toInt() << ", key \"" << q.value(2).toString().trimmed().toStdString()
                      << "\" (" << q.value(3).toString().trimmed().toStdString() << ");";
        }
    }
    return congeladas;
}

namespace
{

// The text of each <tag>...</tag> of `xml`, in order.
std::vector<std::string> Elementos(const std::string& xml, const std::string& tag)
{
    std::vector<std::string> valores;
    const std::string abre = "<" + tag + ">", fecha = "</" + tag + ">";
    // A plain text search, not an XML parser: only a tag written without attributes matches. For
    // tag "vPag", "<vPag>5.00</vPag><vPag>7.00</vPag>" gives "5.00" and "7.00". An opening tag
    // with no closing one ends the search and keeps what was found before it.
    for (std::size_t p = xml.find(abre); p != std::string::npos; p = xml.find(abre, p + 1)) {
        const std::size_t inicio = p + abre.size();
        const std::size_t fim = xml.find(fecha, inicio);
        if (fim == std::string::npos)
            break;
        valores.push_back(xml.substr(inicio, fim - inicio));
    }
    return valores;
}

std::string Reais(Money valor)
{
    return valor.FormatBR(2);
}

} // namespace

std::optional<TValoresDocumento> ValoresNFe(const std::string& xml)
{
    const std::vector<std::string> vNF = Elementos(xml, "vNF");
    Money total, pagos, troco;
    // Exactly one vNF is required: with none, with two or with one that does not parse there is no
    // total to compare against.
    if (vNF.size() != 1 || !Money::TryParse(vNF[0], total))
        return std::nullopt;
    TValoresDocumento v{total, std::nullopt, std::nullopt};
    for (const std::string& vPag : Elementos(xml, "vPag")) {
        Money m;
        // One unreadable payment makes the sum meaningless, so only the total is returned. `pagos`
        // and `troco` stay unset, and LivrosDiferentes then skips its checks of the document's
        // payments.
        if (!Money::TryParse(vPag, m))
            return v;
        pagos += m;
    }
    const std::vector<std::string> vTroco = Elementos(xml, "vTroco");
    // A missing vTroco is accepted and leaves `troco` at its initial value; one that is present
    // but unreadable drops both payment figures.
    if (!vTroco.empty() && !Money::TryParse(vTroco[0], troco))
        return v;
    v.pagos = pagos;
    v.troco = troco;
    return v;
}

int LivrosDiferentes(QSqlDatabase principal, QSqlDatabase terminal,
                     const std::map<int, TValoresDocumento>& documentos, std::ostringstream& problemas)
{
    int diferentes = 0;
    QSqlQuery q(principal);
    // Prepared once and bound again for each sale. The columns are read by position below: 0
    // total, 1 received, 2 change, 3 cheques and credit together, 4 cash book balance, 5
    // receivables.
    q.prepare("SELECT V.TOTAL_NF, V.VALORRECEBIDO, V.TROCO, "
              "COALESCE(V.VALORCHEQUE,0)+COALESCE(V.VALORCHEQUEPRE,0)+COALESCE(V.VALORCREDIARIO,0)+"
              "COALESCE(V.VALORPARCELADO,0), "
              "(SELECT COALESCE(SUM(C.VLR_CREDITO),0)-COALESCE(SUM(C.VLR_DEBITO),0) FROM CTRL_CAIXA C "
              "WHERE C.IDVENDA=V.CODIGO), "
              "(SELECT COALESCE(SUM(R.VALOR),0) FROM FIN_CTARECEBER R WHERE R.IDVENDA=V.CODIGO) "
              "FROM VENDAS V WHERE V.CODIGO=?");
    for (const auto& [codigo, documento] : documentos) {
        q.addBindValue(codigo);
        if (!q.exec() || !q.next()) {
            ++diferentes;
            problemas << " sale " << codigo << " books could not be read;";
            continue;
        }
        // A NULL column reads as 0.0 here, so a missing amount is compared as zero.
        auto valor = [&q](int coluna) { return Money::FromDouble(q.value(coluna).toDouble()); };
        const Money total = documento.total;
        const Money totalNF = valor(0), recebido = valor(1), troco = valor(2), outros = valor(3);
        std::string diferencas;
        auto conferir = [&diferencas, total](const char* nome, Money livro) {
            if (livro != total)
                diferencas += std::string(" ") + nome + " " + Reais(livro);
        };
        conferir("TOTAL_NF", totalNF);
        // For a total of 45.00 paid with 50.00, received 50.00 less change 5.00 must give 45.00.
        conferir("received less change", recebido - troco);
        // Once any part was paid by cheque, pre-dated cheque, credit or instalments, the cash book
        // and receivables are not held to the total, so they are compared only when that sum is
        // zero.
        if (outros.IsZero()) {
            conferir("cash book", valor(4));
            conferir("receivables less change", valor(5) - troco);
        }
        if (documento.pagos && documento.troco) {
            conferir("document's payments less change", *documento.pagos - *documento.troco);
            if (*documento.troco != troco)
                diferencas += " change " + Reais(troco) + " but the document's " + Reais(*documento.troco);
        }
        // However many figures differ, the sale counts once here, with all its differences in one
        // message.
        if (!diferencas.empty()) {
            ++diferentes;
            problemas << " sale " << codigo << " books differ from its document's total " << Reais(total)
                      << ":" << diferencas << ";";
        }
    }
    std::set<int> concluidas;
    for (const auto& documento : documentos)
        concluidas.insert(documento.first);
    // The credit check counts separately, so a sale that fails both adds two to the result.
    return diferentes + CrediarioDiferente(principal, terminal, concluidas, problemas);
}

int CrediarioDiferente(QSqlDatabase principal, QSqlDatabase terminal, const std::set<int>& concluidas,
                       std::ostringstream& problemas)
{
    int diferentes = 0;
    QSqlQuery q(principal);
    q.prepare("SELECT V.VALORPARCELADO, V.VALORCREDIARIO FROM VENDAS V WHERE V.CODIGO=?");
    for (const int codigo : concluidas) {
        q.addBindValue(codigo);
        if (!q.exec() || !q.next()) {
            ++diferentes;
            problemas << " sale " << codigo << " credit books could not be read;";
            continue;
        }
        // Rounded to cents, so that the noise of a double does not reach the comparison.
        auto valor = [&q](int coluna) { return Money::FromDouble(q.value(coluna).toDouble()).RoundTo(2); };
        // The completion's own check: the instalments against the plan confirmed (its amount,
        // count and parameters), the debits against VALORCREDIARIO.
        if (const auto diferencas = crediario::Diferencas(principal, terminal, codigo, valor(0), valor(1))) {
            ++diferentes;
            problemas << " sale " << codigo << " owes on credit what it did not put there: "
                      << diferencas->toStdString() << ";";
        }
    }
    // Drops the prepared statement and its last result before the same object runs a different
    // query.
    q.clear();
    // A discarded sale's row is gone: nothing may be owed for it.
    q.exec("SELECT IDVENDA, COUNT(*) FROM (SELECT C.IDVENDA FROM CREDIARIO C UNION ALL "
           "SELECT F.IDVENDA FROM FICHARIO F) R WHERE NOT EXISTS (SELECT 1 FROM VENDAS V WHERE "
           "V.CODIGO=R.IDVENDA) GROUP BY IDVENDA");
    while (q.next()) {
        ++diferentes;
        problemas << " sale " << q.value(0).toInt() << " is gone but leaves " << q.value(1).toInt()
                  << " instalments or store-credit debits;";
    }
    return diferentes;
}

std::vector<TCancelamentoCortado> CancelamentosCortados(const std::string& saida)
{
    std::vector<TCancelamentoCortado> cortados;
    std::ifstream arquivo(saida);
    for (std::string linha; std::getline(arquivo, linha);) {
        // rfind with position 0 tests only the start of the line, so other kinds of line are
        // skipped. A file that cannot be opened yields an empty list.
        if (linha.rfind("U ", 0) != 0)
            continue;
        std::istringstream campos(linha.substr(2));
        TCancelamentoCortado c;
        std::string sessao;
        // Fields are split at whitespace, so none may contain a space. "U K 41 P fechada" gives
        // key "K", sale 41, point "P" and a closed session; any other last word, or none, means
        // the session was not closed.
        campos >> c.chave >> c.venda >> c.ponto >> sessao;
        c.sessaoFechada = sessao == "fechada";
        cortados.push_back(c);
    }
    return cortados;
}

std::string TResultadoCancelamentos::Resumo(const std::vector<std::string>& pontos) const
{
    std::string texto = ", killed in a cancellation then cancelled " + std::to_string(canceladas) +
                        ", killed in a cancellation then kept " + std::to_string(mantidas);
    for (std::size_t i = 0; i < pontos.size(); ++i) {
        // Uses find because the method is const and operator[] would insert. A point where no sale
        // was killed is printed as 0, so it stays visible in the summary.
        const auto n = porPonto.find(pontos[i]);
        texto += (i == 0 ? ", killed in a cancellation at " : ", at ") + pontos[i] + " " +
                 std::to_string(n == porPonto.end() ? 0 : n->second);
    }
    return texto + ", cancellations refunded by a later session " + std::to_string(devolvidas) +
           ", cancellations wrong " + std::to_string(erradas);
}

TResultadoCancelamentos
ConferirCancelamentosCortados(QSqlDatabase principal, const std::vector<TCancelamentoCortado>& cortados,
                              const std::function<bool(const TCancelamentoCortado&)>& naAutoridade,
                              const std::function<std::string(const TCancelamentoCortado&)>& aguardando,
                              const char* autoridade, const std::vector<std::string>& estoque,
                              std::ostringstream& problemas)
{
    TResultadoCancelamentos r;
    QSqlQuery venda(principal), devolucoes(principal), sessao(principal);
    // The third column is the cash kept from the sale: cash handed over less change, the amount a
    // refund must match.
    venda.prepare("SELECT COALESCE(OPERACAO, ''), TERMINAL, COALESCE(VALORDINHEIRO,0)-COALESCE(TROCO,0) "
                  "FROM VENDAS WHERE CODIGO=?");
    // An aggregate without GROUP BY returns one row even when there are no refunds; the count is
    // then 0 and MIN and MAX are NULL.
    devolucoes.prepare("SELECT COUNT(*), COALESCE(SUM(VALOR_DEVOLUCAO),0), MIN(CAIXA_ID), MAX(CAIXA_ID) FROM "
                       "CAIXA_DEVOLUCAO_EXCLUSAO WHERE IDVENDA=? AND TIPO_EXCLUSAO='C'");
    // Takes the terminal's newest session by ID, whatever its status; whether it is open is tested
    // after reading.
    sessao.prepare("SELECT FIRST 1 ID, STATUS FROM MOVIMENTO WHERE IDCAIXA=? ORDER BY ID DESC");
    for (const TCancelamentoCortado& c : cortados) {
        // Counted before any query, so a sale that cannot be read still appears under its point.
        ++r.porPonto[c.ponto];
        const std::string nome = " sale " + std::to_string(c.venda) + " killed in its cancellation at " +
                                 c.ponto + (c.sessaoFechada ? " (its session closed)" : "");
        venda.addBindValue(c.venda);
        if (!venda.exec() || !venda.next()) {
            ++r.erradas;
            problemas << nome << " could not be read;";
            continue;
        }
        const bool cancelada = venda.value(0).toString().trimmed() == "C";
        const int terminal = venda.value(1).toInt();
        const Money pago = Money::FromDouble(venda.value(2).toDouble()).RoundTo(2);
        venda.finish();
        ++(cancelada ? r.canceladas : r.mantidas);
        const bool naOutraPonta = naAutoridade(c);
        // Both directions are wrong: cancelled here but not there, and cancelled there but still
        // sold here. The check goes on afterwards, so one sale can add several problems to
        // `erradas`.
        if (cancelada != naOutraPonta) {
            ++r.erradas;
            problemas << nome << " ends " << (cancelada ? "cancelled" : "sold") << " while " << autoridade
                      << " holds " << c.chave << (naOutraPonta ? " cancelled" : " not cancelled") << ";";
        }
        if (const std::string resto = aguardando(c); !resto.empty()) {
            ++r.erradas;
            problemas << nome << " still leaves " << resto << ";";
        }
        devolucoes.addBindValue(c.venda);
        sessao.addBindValue(terminal);
        if (!devolucoes.exec() || !devolucoes.next() || !sessao.exec()) {
            ++r.erradas;
            problemas << nome << " refunds could not be read;";
            continue;
        }
        const int quantas = devolucoes.value(0).toInt();
        const Money devolvido = Money::FromDouble(devolucoes.value(1).toDouble()).RoundTo(2);
        const int primeira = devolucoes.value(2).isNull() ? 0 : devolucoes.value(2).toInt();
        const int ultima = devolucoes.value(3).isNull() ? 0 : devolucoes.value(3).toInt();
        // Zero stands for no open session: either the terminal has none at all or its newest one
        // is not "ABERTO".
        const int aberta =
            sessao.next() && sessao.value(1).toString().trimmed() == "ABERTO" ? sessao.value(0).toInt() : 0;
        devolucoes.finish();
        sessao.finish();
        // In the session that sold it a cancelled sale just leaves that session's sales; once that
        // session closed, the session open then pays it back, once.
        const int esperadas = c.sessaoFechada && cancelada ? 1 : 0;
        // Counts by number of refunds alone; the amount and the session are judged in the next
        // test.
        r.devolvidas += esperadas == 1 && quantas == 1 ? 1 : 0;
        // With cash of 50.00, change of 8.00 and session 4 now open, a sale cancelled after its
        // session closed needs exactly one refund of 42.00 with CAIXA_ID 4. An open session of 0
        // fails even if the refund's session also reads as 0.
        if (quantas != esperadas || (esperadas == 1 && (devolvido != pago || primeira != aberta ||
                                                        ultima != aberta || aberta == 0))) {
            ++r.erradas;
            problemas << nome << " ends " << (cancelada ? "cancelled" : "sold") << " with " << quantas
                      << " refunds of " << devolvido.FormatBR(2) << " in sessions " << primeira << " to "
                      << ultima << " (expected " << esperadas << " of " << pago.FormatBR(2)
                      << (esperadas ? " in the open session " + std::to_string(aberta) : std::string())
                      << ");";
        }
    }
    // Each stock difference is already a finished text, so it only has to be counted and reported.
    for (const std::string& produto : estoque) {
        ++r.erradas;
        problemas << " the cancellations cut off left " << produto << ";";
    }
    return r;
}

// Declared here and not in the header, so the modes are reached through the two functions below. A
// new mode needs its pair here as well.
std::unique_ptr<TModoFiscal> CriarModoSAT();
std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoSAT();
std::unique_ptr<TModoFiscal> CriarModoNFCe();
std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoNFCe();

std::unique_ptr<TModoFiscal> CriarModoFiscal(const std::string& nome)
{
    // The comparison is exact and case-sensitive, and the names must stay the same as those in
    // CriarTrabalhoFiscal, or harness and worker would disagree on the mode.
    if (nome == "sat")
        return CriarModoSAT();
    if (nome == "nfce")
        return CriarModoNFCe();
    return nullptr;
}

std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoFiscal()
{
    const char* nome = std::getenv("PDV_HARNESS_FISCAL");
    const std::string modo = nome ? nome : "";
    if (modo == "sat")
        return CriarTrabalhoSAT();
    if (modo == "nfce")
        return CriarTrabalhoNFCe();
    // An unknown name ends here just like an unset variable, so a caller cannot tell the two apart
    // from the null result.
    return nullptr;
}

} // namespace harness
