#include "HarnessFiscal.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <QSqlQuery>
#include <QVariant>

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
        q.prepare("SELECT V.CODIGO, V.NOTAFISCAL, COALESCE(V.NFE_CHAVEACESSO, ''), COALESCE(V.NFE_TRANSMITIDO, ''), "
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
            problemas << " sale " << q.value(0).toInt() << " of terminal " << terminal << " frozen: open with "
                      << q.value(4).toInt() << " items, number " << q.value(1).toInt() << ", key \""
                      << q.value(2).toString().trimmed().toStdString() << "\" ("
                      << q.value(3).toString().trimmed().toStdString() << ");";
        }
    }
    return congeladas;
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
