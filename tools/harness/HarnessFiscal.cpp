#include "HarnessFiscal.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <QSqlQuery>
#include <QVariant>

#include "Crediario.h"
#include "SATEmuladorCheckout.h"

namespace harness
{

std::string Ambiente(const char* nome)
{
    const char* valor = std::getenv(nome);
    return valor ? valor : "";
}

TImpressorasTerminal::TImpressorasTerminal(const std::string& raiz, int terminal)
{
    std::filesystem::create_directories(raiz + "/impressora");
    std::filesystem::create_directories(raiz + "/impressora-sem-papel");
    FPronta = std::make_unique<pdvtest::TEmuladorImpressora>(raiz + "/impressora");
    FSemPapel = std::make_unique<pdvtest::TEmuladorImpressora>(raiz + "/impressora-sem-papel", "sem-papel");
    if (FPronta->Porta().empty() || FSemPapel->Porta().empty())
        throw std::runtime_error("escpos-emu did not start for terminal " + std::to_string(terminal));
}

TImpressorasTerminal::~TImpressorasTerminal() = default;

std::string TImpressorasTerminal::Portas() const
{
    return FPronta->Porta() + ";" + FSemPapel->Porta();
}

TTrabalhoComImpressoras::TTrabalhoComImpressoras() : FSorteio(std::random_device{}())
{
    const std::string portas = Ambiente("PDV_HARNESS_IMPRESSORAS");
    const std::size_t separador = portas.find(';');
    FPronta = portas.substr(0, separador);
    if (separador != std::string::npos)
        FSemPapel = portas.substr(separador + 1);
    FSemFalhas = Ambiente("PDV_HARNESS_SEM_FALHAS") == "1";
}

bool TTrabalhoComImpressoras::SortearSemPapel()
{
    return !FSemFalhas && !FSemPapel.empty() && std::uniform_int_distribution<int>(0, 4)(FSorteio) == 0;
}

int Congeladas(QSqlDatabase principal, const std::vector<int>& terminais, std::ostringstream& problemas)
{
    int congeladas = 0;
    QSqlQuery q(principal);
    for (int terminal : terminais) {
        q.prepare("SELECT V.CODIGO, V.NOTAFISCAL, COALESCE(V.NFE_CHAVEACESSO, ''), "
                  "COALESCE(V.NFE_TRANSMITIDO, ''), "
                  "(SELECT COUNT(*) FROM VENDAS_ITENS I WHERE I.CODIGO=V.CODIGO AND I.STATUS<>'C') "
                  "FROM VENDAS V WHERE V.TERMINAL=? AND V.STATUS='ABERTO' ORDER BY V.CODIGO");
        q.addBindValue(terminal);
        if (!q.exec()) {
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
    if (vNF.size() != 1 || !Money::TryParse(vNF[0], total))
        return std::nullopt;
    TValoresDocumento v{total, std::nullopt, std::nullopt};
    for (const std::string& vPag : Elementos(xml, "vPag")) {
        Money m;
        if (!Money::TryParse(vPag, m))
            return v;
        pagos += m;
    }
    const std::vector<std::string> vTroco = Elementos(xml, "vTroco");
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
        auto valor = [&q](int coluna) { return Money::FromDouble(q.value(coluna).toDouble()); };
        const Money total = documento.total;
        const Money totalNF = valor(0), recebido = valor(1), troco = valor(2), outros = valor(3);
        std::string diferencas;
        auto conferir = [&diferencas, total](const char* nome, Money livro) {
            if (livro != total)
                diferencas += std::string(" ") + nome + " " + Reais(livro);
        };
        conferir("TOTAL_NF", totalNF);
        conferir("received less change", recebido - troco);
        if (outros.IsZero()) {
            conferir("cash book", valor(4));
            conferir("receivables less change", valor(5) - troco);
        }
        if (documento.pagos && documento.troco) {
            conferir("document's payments less change", *documento.pagos - *documento.troco);
            if (*documento.troco != troco)
                diferencas += " change " + Reais(troco) + " but the document's " + Reais(*documento.troco);
        }
        if (!diferencas.empty()) {
            ++diferentes;
            problemas << " sale " << codigo << " books differ from its document's total " << Reais(total)
                      << ":" << diferencas << ";";
        }
    }
    std::set<int> concluidas;
    for (const auto& documento : documentos)
        concluidas.insert(documento.first);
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
        auto valor = [&q](int coluna) { return Money::FromDouble(q.value(coluna).toDouble()).RoundTo(2); };
        // The completion's own check: the instalments against the plan confirmed (its amount,
        // count and parameters), the debits against VALORCREDIARIO.
        if (const auto diferencas = crediario::Diferencas(principal, terminal, codigo, valor(0), valor(1))) {
            ++diferentes;
            problemas << " sale " << codigo << " owes on credit what it did not put there: "
                      << diferencas->toStdString() << ";";
        }
    }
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

std::unique_ptr<TModoFiscal> CriarModoSAT();
std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoSAT();
std::unique_ptr<TModoFiscal> CriarModoNFCe();
std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoNFCe();

std::unique_ptr<TModoFiscal> CriarModoFiscal(const std::string& nome)
{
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
    return nullptr;
}

} // namespace harness
