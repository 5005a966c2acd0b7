// The fault harness's NFC-e mode (--fiscal nfce).
//
// The terminals sell on the demo NFC-e data with the program's fiscal
// routines against one stand-in authority (scripts/sefaz-standin, stopped by
// its PID at the end), whose certificate and CSC are in the terminals'
// configuration; they all draw from the one NFC-e sequence. Each terminal has
// two receipt printers (escpos-emu), one ready and one out of paper; before
// each sale the worker picks one of them, and one sale in ten is issued in
// contingency. The authority's wait is shortened to kEsperaMs.
//
// The faults are the stand-in's: every authorisation request draws one with
// "sortear" (the answer lost, the answer held past the wait, the request held
// until the harness lets it go, a rejection, a denial, or none). Held requests
// are let go every kLiberarMs by a thread of the harness that rewrites the
// stand-in's controle.json. A sale left open by a fault is finished again
// with F5.
//
// Victims die at the NFC-e's fault points, at a random moment, or while the
// stand-in holds their request (every request is held from the moment such a
// victim starts until it has been killed, kReterMaxMs at most); each is then
// started again on its terminal to restore (F3) and finish (F5) the sale.
//
// The month-end phase holds every request (kReterMaxMs at most) while its
// terminals' clocks cross midnight: a document made again after a query found
// nothing keeps its first key, so the held version and the one made again
// are one document (the second gets 204), never two authorisations.
//
// The checks: every sale concluded with its NFC-e (authorised, denied or in
// contingency) or open without an authorised key; each key the stand-in
// authorised or denied held by one concluded row (else an orphan); no key or
// number twice; no row holding a key or a file deleted; the sequence not below
// the highest number held, the numbers it passed without a row being gaps
// (drawn by a process killed before recording them).
//
// The stand-in works in a folder of its own under $TMPDIR (or /tmp), removed
// at the end; with PDV_HARNESS_NFCE_DEBUG set, it stays (its estado/ and
// sorteios.log). Each terminal's folder has the fiscal routines' messages in
// mensagens.txt (with --keep).

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include <QSqlQuery>
#include <QVariant>

#include "ContextoPrincipal.h"
#include "HarnessFiscal.h"
#include "ImpressoraPos.h"
#include "SATEmuladorCheckout.h"
#include "ServicosFiscaisPrincipal.h"
#include "ServicosSAT.h"
#include "ZURoNFeCheckout.h"
#include "ZURoNFeDANFeESCPOS.h"

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace harness
{

namespace
{

// The certificate's password and the CSC the stand-in makes and checks.
const char* const kSenhaStandin = "Senha.Standin#7";
const char* const kIdCSCStandin = "000001";
const char* const kCSCStandin = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";

// The authority's wait for each answer, in place of 18 s.
constexpr int kEsperaMs = 1500;
// How often held requests are let go.
constexpr std::chrono::milliseconds kLiberarMs{2000};
// The longest every request is held for a victim to die in the stand-in.
constexpr std::chrono::milliseconds kReterMaxMs{5000};

// The faults an authorisation request may draw ({} twice: no fault).
const char* const kSorteio = R"([{}, {}, {"falha": "fechar"}, {"falha": "demora", "segundos": 2.5}, )"
                             R"({"falha": "reter"}, {"protocolo": 778}, {"protocolo": 302}])";

// The keys of the files of one of the stand-in's folders ("<key>-procNFe.xml").
std::set<std::string> Chaves(const std::string& pasta)
{
    std::set<std::string> chaves;
    std::error_code erro;
    for (const auto& arquivo : fs::directory_iterator(pasta, erro))
        chaves.insert(arquivo.path().filename().string().substr(0, 44));
    return chaves;
}

// The number of an access key (digits 26 to 34).
int NumeroDaChave(const std::string& chave)
{
    return chave.size() == 44 ? std::atoi(chave.substr(25, 9).c_str()) : 0;
}

class TModoNFCe : public TModoFiscal
{
  public:
    TModoNFCe() : FSemente(std::random_device{}() % 1000000)
    {
        std::string modelo = (fs::temp_directory_path() / "pdv-harness-nfce-XXXXXX").string();
        if (!::mkdtemp(modelo.data()))
            throw std::runtime_error("mkdtemp failed");
        FPasta = modelo;
        if (std::system(
                ("'" PDV_SOURCE_DIR "/scripts/sefaz-standin' start '" + FPasta + "' >/dev/null").c_str()) !=
            0)
            throw std::runtime_error("scripts/sefaz-standin did not start; see " + FPasta + "/standin.out");
        // Every worker reads the stand-in's services table and trusts its CA.
        ::setenv("PDV_NFE_SERVICOS", (FPasta + "/ZURoNFeServicos.ini").c_str(), 1);
        ::setenv("PDV_NFE_CA", (FPasta + "/certs/ca.pem").c_str(), 1);
        EscreverControle(false);
        FLiberador = std::thread([this] { Liberar(); });
    }
    ~TModoNFCe() override { Encerrar(); }

    std::string Nome() const override { return "nfce"; }
    pdvtest::TerminalConfig Configuracao() const override { return pdvtest::TerminalConfig::NFCe; }
    std::string SqlTerminal() const override
    {
        return "UPDATE CONFIGURACAO SET NFE_CERTIFICADO_LOCAL='" + FPasta + "/certs/cliente.pfx', " +
               "NFE_CERTIFICADO_SENHA='" + kSenhaStandin + "', NFCE_IDCSC='" + kIdCSCStandin +
               "', NFCE_CSC='" + kCSCStandin + "', NFCE_DANFE='PDV', NFE_FORMAEMISSAO=1, NFCE_SEQUENCIA=0;";
    }
    std::vector<std::string> Pontos() const override
    {
        return {"nfce.numero",   "nfce.chave",      "nfce.assinada",
                "nfce.resposta", "nfce.registrada", "nfce.impressa"};
    }

    void PrepararTerminal(int terminal, const std::string& raiz, std::vector<std::string>& ambiente) override
    {
        TTerminal& t = FTerminais[terminal];
        if (!t.impressoras) {
            t.raiz = raiz;
            fs::create_directories(raiz + "/LOJAMESTRE/NFCe");
            // The schemas the document is validated with, where the program looks for them.
            std::error_code erro;
            fs::create_directory_symlink(PDV_SOURCE_DIR "/schemas/nfe-4.00", raiz + "/LOJAMESTRE/Schemas",
                                         erro);
            t.impressoras = std::make_unique<TImpressorasTerminal>(raiz, terminal);
        }
        ambiente.push_back("PDV_HARNESS_FISCAL=nfce");
        ambiente.push_back("PDV_HARNESS_IMPRESSORAS=" + t.impressoras->Portas());
    }

    void PrepararMorteNoDispositivo(std::vector<std::string>&) override
    {
        std::lock_guard<std::mutex> trava(FTrava);
        ++FVitimasRetidas;
        if (FVitimasRetidas == 1)
            FRetendoDesde = Relogio::now();
        EscreverControleTravado(true);
    }

    // Every request held (let go by the liberator within kReterMaxMs), as for a victim to die in
    // the stand-in.
    void PrepararVirada(std::vector<std::string>& ambiente) override { PrepararMorteNoDispositivo(ambiente); }

    // While every request is held, a terminal that has signed its document has sent it (or is about
    // to): it is held.
    bool NoDispositivo(int terminal) const override
    {
        const auto t = FTerminais.find(terminal);
        if (t == FTerminais.end())
            return false;
        auto& assinada = FAssinadaEm[terminal];
        if (!assinada) {
            std::error_code erro;
            for (const auto& arquivo :
                 fs::recursive_directory_iterator(t->second.raiz + "/LOJAMESTRE/NFCe", erro))
                if (arquivo.path().extension() == ".xml") {
                    assinada = Relogio::now();
                    break;
                }
            return false;
        }
        if (Relogio::now() - *assinada < std::chrono::milliseconds(300))
            return false;
        std::lock_guard<std::mutex> trava(FTrava);
        if (FVitimasRetidas > 0 && --FVitimasRetidas == 0)
            FCondicao.notify_all();
        return true;
    }

    void AnotarProtegidas(QSqlDatabase principal, const std::vector<int>& terminais) override
    {
        {
            // The batch of victims is over: nothing is held for them any longer.
            std::lock_guard<std::mutex> trava(FTrava);
            FVitimasRetidas = 0;
            EscreverControleTravado(false);
        }
        QSqlQuery q(principal);
        for (int terminal : terminais) {
            q.prepare("SELECT CODIGO FROM VENDAS WHERE TERMINAL=? AND (COALESCE(NFE_CHAVEACESSO, '')<>'' OR "
                      "COALESCE(NFE_ARQUIVO, '')<>'')");
            q.addBindValue(terminal);
            q.exec();
            while (q.next())
                FProtegidas.insert(q.value(0).toInt());
        }
    }

    void Encerrar() override
    {
        PararLiberador();
        FTerminais.clear();
        if (!FPasta.empty()) {
            if (std::system(("'" PDV_SOURCE_DIR "/scripts/sefaz-standin' stop '" + FPasta + "'").c_str()) !=
                0)
                std::fprintf(stderr, "pdv-harness: could not stop the stand-in authority\n");
            if (!std::getenv("PDV_HARNESS_NFCE_DEBUG")) fs::remove_all(FPasta);
            FPasta.clear();
        }
    }

    TResultadoFiscal Conferir(QSqlDatabase principal, const std::vector<int>& terminais,
                              std::ostringstream& problemas) override
    {
        // Every process has ended: a request still held is never answered.
        PararLiberador();
        TResultadoFiscal r;
        const std::set<std::string> autorizadas = Chaves(FPasta + "/estado/autorizadas");
        const std::set<std::string> denegadas = Chaves(FPasta + "/estado/denegadas");
        std::map<std::string, std::vector<bool>> porChave; // key -> concluded, per row
        std::map<int, int> porNumero;
        std::set<int> existentes;
        int maior = 0, contingencia = 0, orfaos = 0, chavesDuplas = 0, numerosDuplos = 0;
        QSqlQuery q(principal);
        for (int terminal : terminais) {
            q.prepare("SELECT CODIGO, STATUS, NFE_CHAVEACESSO, NFE_TRANSMITIDO, NOTAFISCAL FROM VENDAS "
                      "WHERE TERMINAL=?");
            q.addBindValue(terminal);
            q.exec();
            while (q.next()) {
                const int codigo = q.value(0).toInt();
                existentes.insert(codigo);
                const bool concluida = q.value(1).toString().trimmed() == "S";
                const std::string chave = q.value(2).toString().trimmed().toStdString();
                const std::string transmitido = q.value(3).toString().trimmed().toStdString();
                const int numero = q.value(4).toInt();
                const bool valida = autorizadas.count(chave) || denegadas.count(chave);
                const bool emContingencia = chave.size() == 44 && chave[34] == '9';
                if (concluida && !(valida && transmitido == "SIM") &&
                    !(emContingencia && transmitido == "OFFLINE")) {
                    ++r.problemas;
                    problemas << " sale " << codigo << " concluded without its NFC-e (key \"" << chave
                              << "\", " << transmitido << ");";
                } else if (!concluida && valida) {
                    ++r.problemas;
                    problemas << " sale " << codigo << " open with the authorised NFC-e " << chave << ";";
                }
                if (chave.empty())
                    continue;
                contingencia += concluida && emContingencia ? 1 : 0;
                porChave[chave].push_back(concluida);
                if (porChave[chave].size() == 2) {
                    ++chavesDuplas;
                    problemas << " key " << chave << " on two sales;";
                }
                if (numero != NumeroDaChave(chave)) {
                    ++r.problemas;
                    problemas << " sale " << codigo << " number " << numero << " is not its key's;";
                }
                if (++porNumero[numero] == 2) {
                    ++numerosDuplos;
                    problemas << " number " << numero << " on two sales;";
                }
                maior = std::max(maior, numero);
            }
        }
        for (const std::set<std::string>* conjunto : {&autorizadas, &denegadas})
            for (const std::string& chave : *conjunto)
                if (!porChave.count(chave)) {
                    ++orfaos;
                    problemas << " NFC-e " << chave << " authorised for no sale;";
                }
        for (int codigo : FProtegidas)
            if (!existentes.count(codigo)) {
                ++r.problemas;
                problemas << " sale " << codigo << " held an NFC-e key and was deleted;";
            }
        const int sequencia = Sequencia(principal);
        if (sequencia < maior) {
            ++r.problemas;
            problemas << " the NFC-e sequence " << sequencia << " is below the number " << maior << " held;";
        }
        // Numbers drawn and held by no row: drawn by a process killed before it recorded them (or taken
        // back after a 539).
        const int lacunas = std::max(0, sequencia - static_cast<int>(porNumero.size()));
        // The stand-in's draws that were faults.
        std::ifstream sorteios(FPasta + "/estado/sorteios.log");
        for (std::string linha; std::getline(sorteios, linha);)
            r.falhas += linha.find("{}") == std::string::npos ? 1 : 0;
        r.problemas += orfaos + chavesDuplas + numerosDuplos;
        int autorizadasComVenda = 0, denegadasComVenda = 0;
        for (const std::string& chave : autorizadas)
            autorizadasComVenda += porChave.count(chave) ? 1 : 0;
        for (const std::string& chave : denegadas)
            denegadasComVenda += porChave.count(chave) ? 1 : 0;
        r.resumo = ", authorised " + std::to_string(autorizadasComVenda) + ", denied " +
                   std::to_string(denegadasComVenda) + ", contingency " + std::to_string(contingencia) +
                   ", orphans " + std::to_string(orfaos) + ", keys twice " + std::to_string(chavesDuplas) +
                   ", numbers twice " + std::to_string(numerosDuplos) + ", gaps " + std::to_string(lacunas);
        return r;
    }

  private:
    void PararLiberador()
    {
        {
            std::lock_guard<std::mutex> trava(FTrava);
            FFim = true;
            FCondicao.notify_all();
        }
        if (FLiberador.joinable())
            FLiberador.join();
    }

    struct TTerminal {
        std::string raiz;
        std::unique_ptr<TImpressorasTerminal> impressoras;
    };

    // The terminal database's NFCE_SEQUENCIA, over a connection like the main one.
    int Sequencia(QSqlDatabase principal)
    {
        std::string banco;
        for (const auto& [terminal, t] : FTerminais) {
            std::ifstream ini(t.raiz + "/LOJAMESTRE/Binarios/LOJAMESTRE.ini");
            for (std::string linha; std::getline(ini, linha);)
                if (linha.rfind("DBConfig=", 0) == 0)
                    banco = linha.substr(9);
            break;
        }
        int sequencia = -1;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(principal, "harness-nfce-terminal");
            db.setDatabaseName(QString::fromStdString(banco));
            if (db.open()) {
                QSqlQuery q(db);
                q.exec("SELECT NFCE_SEQUENCIA FROM CONFIGURACAO");
                sequencia = q.next() ? q.value(0).toInt() : -1;
                q.clear();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase("harness-nfce-terminal");
        return sequencia;
    }

    // controle.json: every authorisation request held (`reter`), or each drawing its fault. Each
    // writing changes the entry (its "geracao"), which lets go every request held until then.
    void EscreverControle(bool reter)
    {
        std::lock_guard<std::mutex> trava(FTrava);
        EscreverControleTravado(reter);
    }
    void EscreverControleTravado(bool reter) const
    {
        ++FGeracao;
        std::ostringstream texto;
        texto << R"({"NfeAutorizacao": {"geracao": )" << FGeracao << ", ";
        if (reter)
            texto << R"("falha": "reter"}})";
        else
            texto << R"("sortear": )" << kSorteio << R"(, "semente": )" << FSemente << "}}";
        const std::string arquivo = FPasta + "/controle.json";
        std::ofstream(arquivo + ".novo") << texto.str() << "\n";
        fs::rename(arquivo + ".novo", arquivo);
    }

    // The thread that lets held requests go, every kLiberarMs; while victims are to die in the
    // stand-in, every request stays held (kReterMaxMs at most).
    void Liberar()
    {
        std::unique_lock<std::mutex> trava(FTrava);
        while (!FFim) {
            FCondicao.wait_for(trava, kLiberarMs);
            if (FFim)
                break;
            if (FVitimasRetidas > 0 && Relogio::now() - FRetendoDesde < kReterMaxMs)
                continue;
            FVitimasRetidas = 0;
            EscreverControleTravado(false);
        }
    }

    std::string FPasta;
    const unsigned FSemente;
    std::map<int, TTerminal> FTerminais;
    std::set<int> FProtegidas;
    mutable std::map<int, std::optional<Relogio::time_point>> FAssinadaEm;
    mutable std::mutex FTrava;
    mutable std::condition_variable FCondicao;
    mutable int FVitimasRetidas = 0;
    mutable long FGeracao = 0;
    Relogio::time_point FRetendoDesde;
    bool FFim = false;
    std::thread FLiberador;
};

class TTrabalhoNFCe : public TTrabalhoComImpressoras
{
  public:
    void Montar(TContextoPrincipal& contexto) override
    {
        contexto.ZURoNFe1 = CriarZURoNFe();
        contexto.ZURoPosPrinter1 = CriarZURoPosPrinter();
        contexto.ZURoNFeDANFeESCPOS1 = std::make_unique<nfe::TZURoNFeDANFeESCPOS>();
        contexto.ZURoSAT1 = std::make_unique<TZURoSATNaoImplementado>();
    }

    void Configurar(TContextoPrincipal& contexto) override
    {
        FContexto = &contexto;
        contexto.Configuracao.PortaImpressora = QString::fromStdString(FPronta);
        // The fiscal routines' messages go to the terminal's mensagens.txt.
        TTelaFiscal tela;
        tela.MostrarMensagem = [](const QString& texto, const QString& titulo, bool) {
            std::ofstream(Ambiente("PDV_ROOT") + "/mensagens.txt", std::ios::app)
                << titulo.toStdString() << ": " << texto.toStdString() << "\n";
        };
        auto servicos = std::make_unique<TServicosFiscais>(contexto, TServicosFiscais::TCriarPreview{},
                                                           TServicosFiscais::TRelogio{}, tela);
        servicos->SetEsperaNFCe(kEsperaMs);
        contexto.ServicosFiscais = std::move(servicos);
        // The NF-e folders under the terminal's root, as the program's start makes them.
        contexto.ServicosFiscais->CriarPastasFiscais();
    }

    std::string AntesDaVenda(int) override
    {
        std::string nome;
        // One sale in five prints on the printer out of paper, one in ten is issued in contingency.
        const bool semPapel = SortearSemPapel();
        const bool contingencia = !FSemFalhas && std::uniform_int_distribution<int>(0, 9)(FSorteio) == 0;
        FContexto->Configuracao.PortaImpressora = QString::fromStdString(semPapel ? FSemPapel : FPronta);
        FContexto->FContigencia = contingencia;
        if (semPapel)
            nome = "sem-papel";
        if (contingencia)
            nome += nome.empty() ? "contingencia" : "+contingencia";
        return nome;
    }

    int TentativasF5() const override { return 6; }
};

} // namespace

std::unique_ptr<TModoFiscal> CriarModoNFCe()
{
    return std::make_unique<TModoNFCe>();
}

std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoNFCe()
{
    return std::make_unique<TTrabalhoNFCe>();
}

} // namespace harness
