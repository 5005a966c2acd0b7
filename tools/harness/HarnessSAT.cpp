// The fault harness's CF-e SAT mode (--fiscal sat).
//
// Each terminal has a SAT of its own (the emulator library over a folder of
// the terminal, SAT_EMULADOR_PASTA, with a serial number of its own: 900000000
// plus the till's number) and two receipt printers (escpos-emu),
// one ready and one out of paper. Before each sale the worker writes one
// random fault to its SAT's controle.txt: a refusal (codigo 6010), a reply
// lost (perder nulo, vazio or cortado), an answer held back (atraso-depois),
// the reply lost with both consultations lost too, or none; and prints on
// the ready printer or the one out of paper. A sale left open by a fault is
// finished again with F5.
//
// Victims die at the CF-e's fault points (cfe.sessao, cfe.resposta,
// cfe.registrada, cfe.impressa), at a random moment, or while their SAT
// holds back the answer of a CF-e it has issued; each is then started again
// on its terminal to restore (F3) and finish (F5) the sale it left.
//
// The documents' ends, one terminal alone just before the checks: its SAT
// refuses the CF-e (6010) at every send until the cashier takes 10% off an
// item; the sale is then issued.
//
// The cancellations cut off (FaultHarness.cpp): terminals each conclude a
// sale and die inside its cancellation ("Cancelar Venda"), once the
// cancellation's session is on record and before the device is called
// ("cancelamento.sessao"), once the device answered and before the row was
// written ("cancelamento.resposta"), or once the row was written and before
// the session's record was removed ("cancelamento.registrada"); started
// again, each settles the cancellations sent to its SAT as the start-up does
// (AcertarCancelamentosSAT).
//
// The checks: every sale concluded with its CF-e or open without one; per
// terminal, the SAT's ledger lines equal the rows holding a key, none
// without its row (an orphan); no key twice; no nCFe twice per SAT; no row
// holding a key or a session deleted; no sale left open (frozen); the sale
// refused then corrected holds its CF-e. A ledger line whose key is no sale's
// is asked of the device by its session (ConsultarNumeroSessao, as the
// checkout asks it): a cancellation of a sale of the terminal, once, is no
// orphan. A sale killed in its cancellation ends cancelled exactly when its
// SAT holds it cancelled, the session's record removed, its refund and stock
// as ConferirCancelamentosCortados (HarnessFiscal.h) checks them.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include <QSqlQuery>
#include <QVariant>

#include "Base64.h"
#include "CancelamentoVenda.h"
#include "CancelamentosSAT.h"
#include "ContextoPrincipal.h"
#include "HarnessFiscal.h"
#include "ImpressoraPos.h"
#include "SATEmulador.h"
#include "SATEmuladorCheckout.h"
#include "ZURoSAT.h"
#include "ZURoSATCheckout.h"

namespace fs = std::filesystem;

namespace harness
{

namespace
{

std::string PastaSAT(const std::string& raiz)
{
    return raiz + "/SATEmulador";
}

// The CF-e of every concluded sale of terminal `terminal` (not cancelled) as its SAT's ledger
// holds it ("session|nCFe|key|vCFe"), by the sale's CODIGO; a sale whose key is not there is
// left out (the ledger check reports it).
std::map<int, TValoresDocumento> DocumentosDasVendas(QSqlDatabase principal, int terminal,
                                                     const std::string& raiz)
{
    std::map<std::string, Money> totais;
    for (const std::string& linha : pdvtest::EmitidosSAT(PastaSAT(raiz))) {
        const std::size_t c = linha.rfind('|');
        const std::size_t b = c == std::string::npos ? c : linha.rfind('|', c - 1);
        Money total;
        if (b != std::string::npos && Money::TryParse(linha.substr(c + 1), total))
            totais[linha.substr(b + 1, c - b - 1)] = total;
    }
    std::map<int, TValoresDocumento> documentos;
    QSqlQuery q(principal);
    q.prepare("SELECT CODIGO, NFE_CHAVEACESSO FROM VENDAS WHERE TERMINAL=? AND STATUS='S' AND "
              "COALESCE(OPERACAO, '')<>'C'");
    q.addBindValue(terminal);
    q.exec();
    while (q.next()) {
        const auto t = totais.find(q.value(1).toString().trimmed().toStdString());
        if (t != totais.end())
            documentos[q.value(0).toInt()] = TValoresDocumento{t->second, std::nullopt, std::nullopt};
    }
    return documentos;
}

// The SAT's session the harness's own queries go under: far above the terminals' sequence, so it
// is never a session the device stored a reply for.
constexpr int kSessaoDaConferencia = 999999;

// What the device did under each session of its ledger whose key is no sale's: asked as the
// checkout asks it (ConsultarNumeroSessao, with the terminal's activation code), a cancellation
// ("07000") names the CF-e it cancelled (its chCanc). By the cancelled CF-e's key, the session of
// the cancellation; the lines that are no cancellation are left out.
std::map<std::string, std::string> CanceladasNoSAT(const std::string& pasta,
                                                   const std::string& codigoAtivacao,
                                                   const std::set<std::string>& chavesDeVendas)
{
    std::map<std::string, std::string> canceladas;
    TSATEmulador sat(pasta);
    for (const std::string& linha : pdvtest::EmitidosSAT(pasta)) {
        const std::size_t a = linha.find('|');
        const std::size_t b = a == std::string::npos ? a : linha.find('|', a + 1);
        const std::size_t c = b == std::string::npos ? b : linha.find('|', b + 1);
        if (c == std::string::npos || chavesDeVendas.count(linha.substr(b + 1, c - b - 1)))
            continue;
        const std::string sessao = linha.substr(0, a);
        const TRespostaEmulador r =
            sat.ConsultarNumeroSessao(kSessaoDaConferencia, codigoAtivacao, std::atoi(sessao.c_str()));
        std::vector<std::string> campos;
        std::istringstream texto(r.bytes);
        for (std::string campo; std::getline(texto, campo, '|');)
            campos.push_back(campo);
        if (r.nula || campos.size() < 7 || campos[1] != "07000")
            continue;
        std::string xml;
        try {
            const auto bytes = DecodeBase64Bytes(campos[6]);
            xml.assign(bytes.begin(), bytes.end());
        } catch (const std::exception&) {
            continue;
        }
        const std::string atributo = "chCanc=\"CFe";
        const std::size_t p = xml.find(atributo);
        if (p != std::string::npos && xml.size() >= p + atributo.size() + 44)
            canceladas[xml.substr(p + atributo.size(), 44)] = sessao;
    }
    return canceladas;
}

// The faults a sale may meet, one picked at random: the lines of controle.txt.
struct TFalhaSAT {
    const char* nome;
    const char* linhas;
};
constexpr TFalhaSAT kFalhas[] = {
    {"", ""},
    {"codigo-6010", "EnviarDadosVenda codigo 6010\n"},
    {"perder-nulo", "EnviarDadosVenda perder nulo\n"},
    {"perder-vazio", "EnviarDadosVenda perder vazio\n"},
    {"perder-cortado", "EnviarDadosVenda perder cortado\n"},
    {"atraso-depois", "EnviarDadosVenda atraso-depois 150\n"},
    {"consulta-perdida", "EnviarDadosVenda perder nulo\nConsultarNumeroSessao perder nulo\n"
                         "ConsultarUltimaSessaoFiscal perder nulo\n"},
};

class TModoSAT : public TModoFiscal
{
  public:
    std::string Nome() const override { return "sat"; }
    pdvtest::TerminalConfig Configuracao() const override { return pdvtest::TerminalConfig::SAT; }
    // The terminal's SAT library is the emulator's, as the fiscal set-up loads it at start-up.
    std::string SqlTerminal() const override
    {
        return "UPDATE CONFIGURACAO SET SATDLL='" + pdvtest::BibliotecaSATEmulador() + "';";
    }
    std::vector<std::string> Pontos() const override
    {
        return {"cfe.sessao", "cfe.resposta", "cfe.registrada", "cfe.impressa"};
    }

    void PrepararTerminal(int terminal, const std::string& raiz, std::vector<std::string>& ambiente) override
    {
        TTerminal& t = FTerminais[terminal];
        if (t.raiz.empty()) {
            t.raiz = raiz;
            fs::create_directories(PastaSAT(raiz));
            // Each till's SAT has a serial number of its own, as a shop's: its keys are never
            // another SAT's (a key carries the serial, the number and six random digits).
            if (!fs::exists(PastaSAT(raiz) + "/estado.txt"))
                std::ofstream(PastaSAT(raiz) + "/estado.txt") << "nserieSAT=" << 900000000 + terminal << "\n";
        }
        if (!t.impressoras)
            t.impressoras = std::make_unique<TImpressorasTerminal>(raiz, terminal);
        ambiente.push_back("PDV_HARNESS_FISCAL=sat");
        ambiente.push_back("SAT_EMULADOR_PASTA=" + PastaSAT(raiz));
        ambiente.push_back("PDV_HARNESS_IMPRESSORAS=" + t.impressoras->Portas());
    }

    void PrepararMorteNoDispositivo(int terminal, std::vector<std::string>& ambiente) override
    {
        // Long enough for the harness to see the CF-e issued and kill.
        ambiente.push_back("PDV_HARNESS_ATRASO=15000");
        // What the terminal's SAT issued before (a number reused) is no CF-e of this victim.
        const auto t = FTerminais.find(terminal);
        FEmitidosAntes[terminal] =
            t == FTerminais.end() ? 0 : pdvtest::EmitidosSAT(PastaSAT(t->second.raiz)).size();
    }

    void Dispensar(int terminal) override
    {
        const auto t = FTerminais.find(terminal);
        if (t != FTerminais.end())
            t->second.impressoras.reset();
    }

    // Faults scripted for the till before and never met are not the new till's.
    void Reutilizar(int terminal) override
    {
        const auto t = FTerminais.find(terminal);
        if (t != FTerminais.end())
            std::ofstream(PastaSAT(t->second.raiz) + "/controle.txt", std::ios::trunc).flush();
    }

    // The first CF-e's answer held back while the clock crosses midnight.
    void PrepararVirada(std::vector<std::string>& ambiente) override
    {
        ambiente.push_back("PDV_HARNESS_ATRASO=2500");
    }

    bool TemFinsDoDocumento() const override { return true; }

    // The cancellation's session on record and the device not yet called, the device's answer
    // come and the row not written, the row written and the session's record not yet removed.
    std::vector<std::string> PontosCancelamento() const override
    {
        return {"cancelamento.sessao", "cancelamento.resposta", "cancelamento.registrada"};
    }
    // A start asks its own SAT of its own terminal's sales only (AcertarCancelamentosSAT).
    bool CancelamentosDoProprioCaixa() const override { return true; }

    bool NoDispositivo(int terminal) const override
    {
        const auto t = FTerminais.find(terminal);
        if (t == FTerminais.end())
            return false;
        const auto antes = FEmitidosAntes.find(terminal);
        return pdvtest::EmitidosSAT(PastaSAT(t->second.raiz)).size() >
               (antes == FEmitidosAntes.end() ? 0 : antes->second);
    }

    void AnotarProtegidas(QSqlDatabase principal, const std::vector<int>& terminais) override
    {
        QSqlQuery q(principal);
        for (int terminal : terminais) {
            q.prepare("SELECT CODIGO FROM VENDAS WHERE TERMINAL=? AND (NFE_LOTE>0 OR "
                      "COALESCE(NFE_CHAVEACESSO, '')<>'')");
            q.addBindValue(terminal);
            q.exec();
            while (q.next())
                FProtegidas.insert(q.value(0).toInt());
        }
    }

    void Encerrar() override { FTerminais.clear(); }

    TResultadoFiscal Conferir(QSqlDatabase principal, QSqlDatabase bancoTerminal,
                              const std::vector<int>& terminais, std::ostringstream& problemas) override
    {
        TResultadoFiscal r;
        int emitidos = 0, orfaos = 0, chavesDuplas = 0, cancelamentos = 0;
        std::map<std::string, int> chaves;
        std::set<int> existentes, comCFe;
        // By a sale's key, the session its SAT cancelled it under.
        std::map<std::string, std::string> canceladasNoSAT;
        std::vector<TCancelamentoCortado> cortados;
        std::string codigoAtivacao;
        {
            QSqlQuery c(bancoTerminal);
            if (c.exec("SELECT SATCODATIV FROM CONFIGURACAO") && c.next())
                codigoAtivacao = c.value(0).toString().trimmed().toStdString();
        }
        QSqlQuery q(principal);
        for (int terminal : terminais) {
            std::set<std::string> chavesDoTerminal;
            q.prepare("SELECT CODIGO, STATUS, NFE_CHAVEACESSO, NFE_TRANSMITIDO, NOTAFISCAL FROM VENDAS "
                      "WHERE TERMINAL=?");
            q.addBindValue(terminal);
            q.exec();
            while (q.next()) {
                const int codigo = q.value(0).toInt();
                existentes.insert(codigo);
                const bool concluida = q.value(1).toString().trimmed() == "S";
                const std::string chave = q.value(2).toString().trimmed().toStdString();
                if (concluida && (chave.empty() || q.value(3).toString().trimmed() != "SIM")) {
                    ++r.problemas;
                    problemas << " sale " << codigo << " concluded without its CF-e;";
                } else if (!concluida && !chave.empty()) {
                    ++r.problemas;
                    problemas << " sale " << codigo << " open with the CF-e " << chave << ";";
                }
                if (chave.empty())
                    continue;
                if (concluida)
                    comCFe.insert(codigo);
                chavesDoTerminal.insert(chave);
                if (++chaves[chave] == 2) {
                    ++chavesDuplas;
                    problemas << " key " << chave << " on two sales;";
                }
            }
            const auto t = FTerminais.find(terminal);
            if (t == FTerminais.end())
                continue;
            const std::map<std::string, std::string> canceladas =
                CanceladasNoSAT(PastaSAT(t->second.raiz), codigoAtivacao, chavesDoTerminal);
            for (TCancelamentoCortado& c : CancelamentosCortados(t->second.raiz + "/out"))
                cortados.push_back(std::move(c));
            std::map<std::string, int> numeros;
            std::set<std::string> noLivro;
            for (const std::string& linha : pdvtest::EmitidosSAT(PastaSAT(t->second.raiz))) {
                // session|nCFe|key|value
                const std::size_t a = linha.find('|');
                const std::size_t b = linha.find('|', a + 1);
                const std::size_t c = linha.find('|', b + 1);
                if (a == std::string::npos || b == std::string::npos || c == std::string::npos) {
                    ++r.problemas;
                    problemas << " terminal " << terminal << " ledger line \"" << linha << "\" unreadable;";
                    continue;
                }
                ++emitidos;
                const std::string numero = linha.substr(a + 1, b - a - 1);
                const std::string chave = linha.substr(b + 1, c - b - 1);
                noLivro.insert(chave);
                if (++numeros[numero] == 2) {
                    ++r.problemas;
                    problemas << " terminal " << terminal << " nCFe " << numero << " issued twice;";
                }
                const std::string sessao = linha.substr(0, a);
                // A cancellation's line: the CF-e it cancelled is a sale's of this terminal, once.
                const auto cancelada = std::find_if(canceladas.begin(), canceladas.end(),
                                                    [&sessao](const auto& c) { return c.second == sessao; });
                if (cancelada != canceladas.end() && chavesDoTerminal.count(cancelada->first)) {
                    ++cancelamentos;
                    if (!canceladasNoSAT.emplace(cancelada->first, sessao).second) {
                        ++r.problemas;
                        problemas << " CF-e " << cancelada->first << " cancelled twice;";
                    }
                } else if (!chavesDoTerminal.count(chave)) {
                    ++orfaos;
                    problemas << " terminal " << terminal << " CF-e " << chave << " issued for no sale;";
                }
            }
            for (const std::string& chave : chavesDoTerminal)
                if (!noLivro.count(chave)) {
                    ++r.problemas;
                    problemas << " terminal " << terminal << " key " << chave << " not in its SAT's ledger;";
                }
        }
        for (int codigo : FProtegidas)
            if (!existentes.count(codigo)) {
                ++r.problemas;
                problemas << " sale " << codigo << " held a CF-e session and was deleted;";
            }
        // The documents' ends: each sale its SAT refused at every send, then corrected, holds its CF-e.
        int recusadas = 0;
        for (const auto& [numeroTerminal, t] : FTerminais) {
            std::ifstream saida(t.raiz + "/out");
            for (std::string linha; std::getline(saida, linha);)
                if (linha.rfind("Y ", 0) == 0) {
                    ++recusadas;
                    const int codigo = std::atoi(linha.c_str() + 2);
                    if (!existentes.count(codigo) || !comCFe.count(codigo)) {
                        ++r.problemas;
                        problemas << " sale " << codigo
                                  << " refused by the SAT, then corrected, holds no CF-e;";
                    }
                }
        }
        // A cancellation cut off by a kill ends as the device holds it, once, its session's record
        // removed.
        const TResultadoCancelamentos interrompidas = ConferirCancelamentosCortados(
            principal, cortados,
            [&](const TCancelamentoCortado& c) { return canceladasNoSAT.count(c.chave) > 0; },
            [&](const TCancelamentoCortado& c) {
                for (const TCancelamentoEnviadoSAT& e : SessoesCancelamentoSAT(bancoTerminal, c.venda))
                    return "its cancellation's session " + std::to_string(e.Sessao) + " on record";
                return std::string();
            },
            "its SAT", FEstoqueCancelamentos, problemas);
        r.problemas += interrompidas.erradas;
        const int congeladas = Congeladas(principal, terminais, problemas);
        r.problemas += orfaos + chavesDuplas + congeladas;
        // Books equal the document: what each concluded sale charged and booked is its CF-e's total.
        std::map<int, TValoresDocumento> documentos;
        for (const auto& [numeroTerminal, t] : FTerminais)
            documentos.merge(DocumentosDasVendas(principal, numeroTerminal, t.raiz));
        const int livros = LivrosDiferentes(principal, bancoTerminal, documentos, problemas);
        r.problemas += livros;
        r.resumo = ", issued " + std::to_string(emitidos) + ", orphans " + std::to_string(orfaos) +
                   ", keys twice " + std::to_string(chavesDuplas) + ", frozen " + std::to_string(congeladas) +
                   ", refused then issued " + std::to_string(recusadas) + ", cancellations issued " +
                   std::to_string(cancelamentos) + interrompidas.Resumo(PontosCancelamento());
        r.resumo += ", books checked " + std::to_string(documentos.size()) + ", books differ " +
                    std::to_string(livros);
        return r;
    }

  private:
    struct TTerminal {
        std::string raiz;
        std::unique_ptr<TImpressorasTerminal> impressoras;
    };
    std::map<int, TTerminal> FTerminais;
    std::set<int> FProtegidas;
    // By terminal, its SAT's ledger lines when its last victim to die in the device started.
    std::map<int, std::size_t> FEmitidosAntes;
};

class TTrabalhoSAT : public TTrabalhoComImpressoras
{
  public:
    TTrabalhoSAT() { FAtraso = std::atoi(Ambiente("PDV_HARNESS_ATRASO").c_str()); }

    void Montar(TContextoPrincipal& contexto) override { contexto.ZURoPosPrinter1 = CriarZURoPosPrinter(); }

    void Configurar(TContextoPrincipal& contexto) override
    {
        FContexto = &contexto;
        FSAT = std::make_unique<pdvtest::TSATEmuladorCheckout>(contexto, FPronta);
        FSAT->Ativar();
    }

    std::string AntesDaVenda(int venda) override
    {
        const std::string controle = TSATEmulador::PastaPadrao() + "/controle.txt";
        std::string nome;
        std::string linhas;
        if (venda == 0 && FAtraso > 0) {
            // This victim dies while its SAT holds back the first CF-e.
            nome = "atraso-depois";
            linhas = "EnviarDadosVenda atraso-depois " + std::to_string(FAtraso) + "\n";
        } else if (!FSemFalhas) {
            const TFalhaSAT& f =
                kFalhas[std::uniform_int_distribution<std::size_t>(0, std::size(kFalhas) - 1)(FSorteio)];
            nome = f.nome;
            linhas = f.linhas;
        }
        if (!linhas.empty())
            std::ofstream(controle, std::ios::app) << linhas;
        // One sale in five prints on the printer out of paper.
        const bool semPapel = SortearSemPapel();
        auto* impressora = dynamic_cast<TZURoPosPrinterAdaptador*>(FContexto->ZURoPosPrinter1.get());
        if (impressora)
            impressora->Impressora().SetPorta(semPapel ? FSemPapel : FPronta);
        if (semPapel)
            nome += nome.empty() ? "sem-papel" : "+sem-papel";
        return nome;
    }

    int TentativasF5() const override { return 4; }

    // The documents' ends: every send refused (the next ones scripted; the phase presses F5 twice)
    // until the SAT answers normally again (what is left of the script removed).
    void Autoridade(TResposta resposta) override
    {
        const std::string controle = TSATEmulador::PastaPadrao() + "/controle.txt";
        if (resposta == TResposta::Recusar)
            std::ofstream(controle, std::ios::app) << "EnviarDadosVenda codigo 6010\n"
                                                   << "EnviarDadosVenda codigo 6010\n";
        else
            std::ofstream(controle, std::ios::trunc).flush();
    }

    // "Cancelar Venda" of the issued-documents window for that sale; the last message when it was
    // not cancelled.
    std::optional<std::string> CancelarVenda(int codigo) override
    {
        return CancelarComoAJanela(
            *FContexto, [codigo](TCancelamentoVenda& c) { return c.CancelarSAT(codigo); },
            [](const std::string&) {});
    }

    // The start-up's settling of the cancellations sent to this terminal's SAT and never recorded.
    void AcertarNoInicio(std::vector<std::string>& linhas) override
    {
        try {
            const QStringList avisos = AcertarCancelamentosSAT(*FContexto);
            linhas.push_back("L " + std::to_string(avisos.size()) + " " +
                             std::to_string(SessoesCancelamentoSAT(FContexto->ConexaoTerminal()).size()));
        } catch (const std::exception& erro) {
            linhas.push_back(std::string("F the start's settling failed: ") + erro.what());
        }
    }

  private:
    int FAtraso = 0;
    std::unique_ptr<pdvtest::TSATEmuladorCheckout> FSAT;
};

} // namespace

std::unique_ptr<TModoFiscal> CriarModoSAT()
{
    return std::make_unique<TModoSAT>();
}

std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoSAT()
{
    return std::make_unique<TTrabalhoSAT>();
}

} // namespace harness
