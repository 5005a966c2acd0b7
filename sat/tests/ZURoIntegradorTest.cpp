// The integrator's folder exchange: in virtual time against an "integrator"
// acting inside the test's clock, and in real time against the stand-in
// program.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "IntegradorTeste.h"
#include "ZURoIntegrador.h"
#include "fisVFPe.h"

namespace fs = std::filesystem;

namespace
{

// %S stands for the session number in both places: the envelope's identifier and the first field
// of the returned text. The numeric character references must come back decoded, which is why the
// tests expect "operação" from Enviar.
const std::string kResposta =
    "<Integrador><Identificador><Valor>%S</Valor></Identificador><IntegradorResposta><Codigo>AP</Codigo>"
    "<Valor>ok</Valor></IntegradorResposta><Resposta><retorno>%S|08000|SAT em opera&#231;&#227;o||"
    "</retorno></Resposta></Integrador>";

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
std::string Substituir(std::string texto, const std::string& de, const std::string& para)
{
    for (std::size_t p = 0; (p = texto.find(de, p)) != std::string::npos; p += para.size())
        texto.replace(p, de.size(), para);
    return texto;
}

// The integrator in virtual time: the clock runs only in the exchange's
// sleeps, and scheduled actions happen when the clock is read past their time.
class IntegradorVirtual : public PastasIntegrador
{
  protected:
    void SetUp() override
    {
        // Runs first because the lines below use the base fixture's folders.
        PastasIntegrador::SetUp();
        integrador.SetPastaInput(FIn.string());
        integrador.SetPastaOutput(FOut.string());
        integrador.ArqLOG = (FRaiz / "integrador.log").string();
        // Due actions run before the time is returned, so the caller never sees a moment whose
        // events are still pending. The time is a count of days, hence the division by 86400000
        // ms: ms = 5000 reads as 10:20:35.
        integrador.SetRelogio([this] {
            Executar();
            return kInicio + ms / 86400000.0;
        });
        // Nothing really sleeps: the step is added to the clock. The folder is listed after the
        // due actions, so a request taken in this step is not counted as seen here.
        integrador.ComandoIntegrador().Dormir = [this](int passo) {
            ms += passo;
            Executar();
            // Every request name the input folder ever held.
            for (const std::string& nome : Arquivos(FIn))
                vistos.insert(nome);
        };
        // A fixed session makes file names and replies predictable; the canned answers carry the
        // same 4321.
        integrador.OnGetNumeroSessao = [](int& n) { n = 4321; };
    }

    // The time is absolute, in milliseconds from the start of the virtual clock, not a delay from
    // now. Actions set for the same time run in the order they were added.
    void Agendar(long quando, std::function<void()> acao) { agenda.emplace(quando, std::move(acao)); }
    void Executar()
    {
        while (!agenda.empty() && agenda.begin()->first <= ms) {
            // The action is moved out and its entry erased before it runs, so it may schedule more
            // actions or read the clock, which re-enters this loop, without running twice. At ms =
            // 5100, entries for 5100 and 6000 leave the second one waiting.
            auto acao = std::move(agenda.begin()->second);
            agenda.erase(agenda.begin());
            acao();
        }
    }
    // Takes every request (deleting it) and answers it; returns how many.
    int Atender(bool responder = true)
    {
        int n = 0;
        for (const std::string& nome : Arquivos(FIn)) {
            // Other extensions are left alone, so a file not yet under its .xml name is not taken
            // as a request.
            if (fs::path(nome).extension() != ".xml")
                continue;
            const std::string texto = Ler(FIn / nome);
            // The text is read before the file goes, and kept in requisicoes for the test to
            // check. With responder false the request just vanishes, as when an integrator has
            // taken it but not yet answered.
            fs::remove(FIn / nome);
            requisicoes.push_back(texto);
            ++n;
            if (responder)
                Gravar(FOut / (nome + "-resposta.xml"), Substituir(kResposta, "%S", "4321"));
        }
        return n;
    }

    // 5 March 2024 10:20:30.
    static constexpr TDateTime kInicio = 45356.0 + (10 * 3600 + 20 * 60 + 30) / 86400.0;
    long ms = 0;
    std::multimap<long, std::function<void()>> agenda;
    std::set<std::string> vistos;
    std::vector<std::string> requisicoes;
    // Declared last, so it is destroyed before the clock, agenda and sets that its callbacks reach
    // through this.
    TZURoIntegrador integrador;
};

TEST_F(IntegradorVirtual, SemRespostaEsperaOMaiorEntreTimeoutE25Segundos)
{
    // Pairs of configured timeout and expected wait in seconds, the larger of the timeout and 25:
    // 10 gives 25, 25 stays 25, 40 gives 40.
    for (const auto& [timeout, espera] : std::vector<std::pair<int, int>>{{10, 25}, {25, 25}, {40, 40}}) {
        SCOPED_TRACE(timeout);
        // Each round starts again at zero, so ms at the end is the length of that round's wait
        // alone.
        ms = 0;
        integrador.SetTimeout(timeout);
        integrador.NomeComponente = "MF-e";
        integrador.NomeMetodo = "ConsultarMFe";
        try {
            integrador.Enviar(true);
            FAIL() << "no answer must raise";
        } catch (const EComandoIntegradorException& e) {
            EXPECT_STREQ(e.what(), "Sem Resposta do Integrador");
        }
        EXPECT_TRUE(integrador.ErroTimeout());
        EXPECT_GE(ms, espera * 1000);
        // The 300 ms leave room for the last sleep step to run past the limit.
        EXPECT_LT(ms, espera * 1000 + 300);
        // An abandoned request must not stay behind, or the integrator could still carry it out
        // after the caller was told it failed.
        EXPECT_TRUE(Arquivos(FIn).empty());
    }
    EXPECT_NE(Ler(FRaiz / "integrador.log").find("EComandoIntegradorException: Sem Resposta do Integrador"),
              std::string::npos);
}

TEST_F(IntegradorVirtual, RequisicaoNaoTomadaEReescritaACada5SegundosEApagadaNoFim)
{
    integrador.NomeComponente = "MF-e";
    integrador.NomeMetodo = "ConsultarMFe";
    EXPECT_THROW(integrador.Enviar(true), EComandoIntegradorException);

    // Written first, then again at about 5, 10, 15, 20 and 25 s, each time
    // under a name with the time.
    const std::string base = "consultarmfe-20240305102030-4321";
    // The first part keeps the start time, 10:20:30, and the suffix is the time of the rewrite: 5
    // s later gives 102035, 25 s later 102055. Comparing the whole set catches a missing rewrite
    // as well as an extra one.
    EXPECT_EQ(vistos, (std::set<std::string>{base + ".xml", base + "-102035.xml", base + "-102040.xml",
                                             base + "-102045.xml", base + "-102050.xml", base + "-102055.xml"}));
    EXPECT_TRUE(Arquivos(FIn).empty());
    const std::string log = Ler(FRaiz / "integrador.log");
    // The log holds one byte per accented letter, so ã is written here as \xe3 and not as the
    // source's UTF-8.
    EXPECT_NE(log.find("Apagando arquivo n\xe3o processado: "), std::string::npos);
    EXPECT_NE(log.find("Apagando arquivo: "), std::string::npos);
}

TEST_F(IntegradorVirtual, RequisicaoTomadaNaHoraDaReescritaRodaUmaVezSo)
{
    // The integrator takes the request just as the first rewrite is due, and
    // answers a second later.
    Agendar(5100, [this] { Atender(false); });
    // The reply's file name has neither method nor session in it, so the exchange has to recognise
    // it by its content.
    Agendar(6000, [this] {
        Gravar(FOut / "resposta.xml", Substituir(kResposta, "%S", "4321"));
    });
    integrador.NomeComponente = "MF-e";
    integrador.NomeMetodo = "ConsultarMFe";
    EXPECT_EQ(integrador.Enviar(true), "4321|08000|SAT em operação||");
    // One request taken and one name seen show that the rewrite did not put the file back. A
    // second copy would make the integrator run the same command twice.
    EXPECT_EQ(requisicoes.size(), 1u);
    EXPECT_EQ(vistos.size(), 1u);
    EXPECT_TRUE(Arquivos(FIn).empty());
    EXPECT_TRUE(Arquivos(FOut).empty());
}

TEST_F(IntegradorVirtual, ChamadaComSessaoHomologacaoBackupELogSemSegredos)
{
    integrador.SetPastaBackup((FRaiz / "Backup").string());
    Agendar(300, [this] { Atender(); });
    integrador.NomeComponente = "MF-e";
    // The true argument puts an H before the method name, which shows below in the request, in its
    // file name and in the backup.
    integrador.SetNomeMetodo("AtivarMFe", true);
    integrador.Parametros.Add("codigoDeAtivacao=segredo-123");
    // A CDATA value must arrive untouched, while the plain text after it loses its accent and has
    // its & escaped.
    integrador.Parametros.Add("dadosVenda=<![CDATA[<CFe><x>a & b</x></CFe>]]>");
    integrador.Parametros.Add("texto=Pão & Cia");
    const std::string retorno = integrador.Enviar(true);

    EXPECT_EQ(retorno, "4321|08000|SAT em operação||");
    // "4321|08000|SAT em operação||" splits into five fields, the last two empty.
    ASSERT_EQ(integrador.Respostas().Count(), 5);
    EXPECT_EQ(integrador.Respostas()[1], "08000");
    EXPECT_EQ(integrador.NumeroSessao(), 4321);
    EXPECT_EQ(integrador.ComandoIntegrador().IntegradorResposta().Identificador, 4321);
    ASSERT_EQ(requisicoes.size(), 1u);
    // numeroSessao comes first although the test never adds it: the call inserts it ahead of the
    // caller's parameters.
    EXPECT_EQ(requisicoes[0],
              "<Integrador><Identificador><Valor>4321</Valor></Identificador>"
              "<Componente Nome=\"MF-e\"><Metodo Nome=\"HAtivarMFe\"><Parametros>"
              "<Parametro><Nome>numeroSessao</Nome><Valor>4321</Valor></Parametro>"
              "<Parametro><Nome>codigoDeAtivacao</Nome><Valor>segredo-123</Valor></Parametro>"
              "<Parametro><Nome>dadosVenda</Nome><Valor><![CDATA[<CFe><x>a & b</x></CFe>]]></Valor></Parametro>"
              "<Parametro><Nome>texto</Nome><Valor>Pao &amp; Cia</Valor></Parametro>"
              "</Parametros></Metodo></Componente></Integrador>");
    EXPECT_EQ(std::set<std::string>({"hativarmfe-20240305102030-4321.xml"}), vistos);
    // Request and reply are both kept, in a folder named after the day on the virtual clock.
    EXPECT_EQ(Arquivos(FRaiz / "Backup" / "20240305"),
              (std::vector<std::string>{"HAtivarMFe-20240305102030-resposta-4321.xml",
                                        "hativarmfe-20240305102030-4321.xml"}));
    const std::string log = Ler(FRaiz / "integrador.log");
    // The request above carries the real activation code, which the integrator needs; the log must
    // show it masked.
    EXPECT_EQ(log.find("segredo-123"), std::string::npos);
    EXPECT_NE(log.find("<Nome>codigoDeAtivacao</Nome><Valor>****</Valor>"), std::string::npos);
    EXPECT_NE(log.find("05/03/24 10:20:30:000 - Sess\xe3o: 4321, Dados: "), std::string::npos);
    EXPECT_NE(log.find("Sess\xe3o: 4321, Resposta: 4321|08000|"), std::string::npos);
}

TEST_F(IntegradorVirtual, RespostaIncompletaNaoETomadaAntesDeTerminar)
{
    const std::string completa = Substituir(kResposta, "%S", "4321");
    Agendar(200, [this, completa] {
        Atender(false);
        // Dropping 40 characters removes the three closing tags (34) and cuts into the reference
        // for ã, so the file is not well-formed XML yet.
        Gravar(FOut / "r.xml", completa.substr(0, completa.size() - 40));
    });
    Agendar(2000, [this, completa] { Gravar(FOut / "r.xml", completa); });
    integrador.NomeComponente = "MF-e";
    integrador.NomeMetodo = "ConsultarMFe";
    EXPECT_EQ(integrador.Enviar(true), "4321|08000|SAT em operação||");
    // The broken copy was there from about 200 ms, so ending no earlier than 2000 shows that the
    // exchange waited for the whole one.
    EXPECT_GE(ms, 2000);
    EXPECT_EQ(integrador.UltimaResposta(), completa);
}

TEST_F(IntegradorVirtual, Erros)
{
    integrador.NomeComponente = "MF-e";
    try {
        integrador.Enviar(true);
        FAIL();
    } catch (const EIntegradorException& e) {
        EXPECT_STREQ(e.what(), "NomeMetodo não definido");
    }
    // The missing method name is caught before anything is written to the input folder.
    EXPECT_TRUE(Arquivos(FIn).empty());

    integrador.NomeMetodo = "ConsultarMFe";
    // The folder error reaches the caller as it is, not turned into an integrator exception.
    integrador.SetPastaInput((FRaiz / "naoexiste").string());
    EXPECT_THROW(integrador.Enviar(true), std::filesystem::filesystem_error);

    // The session number runs from 1 to 999999; a 0 from the host keeps the drawn one.
    integrador.OnGetNumeroSessao = [](int& n) { n = 0; };
    for (int i = 0; i < 200; ++i) {
        const int n = integrador.GerarNumeroSessao();
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 999999);
    }
    // A source that returns its lower bound must give 1, which fixes the low end exactly where the
    // draws above only sample the range.
    integrador.SetFonteAleatoria([](int lo, int) { return lo; });
    EXPECT_EQ(integrador.GerarNumeroSessao(), 1);
}

// ---------------------------------------------------------------------------
// Against the stand-in program.

class ZURoIntegradorEmulador : public IntegradorEmProcesso
{
  protected:
    void SetUp() override
    {
        // No clock, sleep or session hook is set after this, unlike in IntegradorVirtual: waits
        // take real time, and tests read the session from NumeroSessao().
        IntegradorEmProcesso::SetUp();
        integrador.SetPastaInput(FIn.string());
        integrador.SetPastaOutput(FOut.string());
        integrador.ArqLOG = (FRaiz / "cliente.log").string();
    }
    TZURoIntegrador integrador;
};

TEST_F(ZURoIntegradorEmulador, QuatroMensagensVFPe)
{
    TEnviarPagamento pagamento;
    pagamento.ChaveAcessoValidador = "chave-do-validador";
    pagamento.ChaveRequisicao = "req-1";
    pagamento.CNPJ = "11222333000181";
    pagamento.ValorTotalVenda = 12.5;
    auto rp = integrador.EnviarPagamento(pagamento);
    // The call writes the session into the message it was given, so the caller can match the reply
    // to it.
    EXPECT_EQ(pagamento.Identificador, integrador.NumeroSessao());
    EXPECT_EQ(rp->IntegradorResposta.Identificador, pagamento.Identificador);
    EXPECT_GT(rp->IDPagamento, 1000);
    EXPECT_EQ(rp->StatusPagamento, "Aprovado");
    EXPECT_EQ(rp->Mensagem, "Pagamento registrado");

    TStatusPagamento status;
    status.ChaveAcessoValidador = "chave-do-validador";
    status.IDFila = 7;
    auto rs = integrador.EnviarStatusPagamento(status);
    EXPECT_EQ(rs->Retorno, "Status do pagamento registrado");

    TVerificarStatusValidador verificar;
    verificar.ChaveAcessoValidador = "chave-do-validador";
    verificar.IDFila = 77;
    auto rv = integrador.VerificarStatusValidador(verificar);
    EXPECT_EQ(rv->IDFila, 77);
    EXPECT_DOUBLE_EQ(rv->ValorPagamento, 12.5);
    EXPECT_EQ(rv->UltimosQuatroDigitos, 4321);
    EXPECT_EQ(rv->Retorno, "Validador em operação");

    TRespostaFiscal fiscal;
    fiscal.ChaveAcessoValidador = "chave-do-validador";
    auto rf = integrador.RespostaFiscal(fiscal);
    // rfind with position 0 tests for a prefix; only the "RF" is checked.
    EXPECT_EQ(rf->IdRespostaFiscal.rfind("RF", 0), 0u) << rf->IdRespostaFiscal;
    EXPECT_EQ(rf->IntegradorResposta.Codigo, "AP");

    EXPECT_TRUE(Arquivos(FIn).empty());
    EXPECT_TRUE(Arquivos(FOut).empty());
    EXPECT_EQ(Ler(FRaiz / "cliente.log").find("chave-do-validador"), std::string::npos);
}

TEST_F(ZURoIntegradorEmulador, RespostaDeOutraSessaoFicaNaPasta)
{
    // A reply for another session is put in the output folder too. The call must pass over it and
    // return its own.
    Falhas("outra-sessao\n");
    TVerificarStatusValidador verificar;
    auto rv = integrador.VerificarStatusValidador(verificar);
    EXPECT_EQ(rv->Retorno, "Validador em operação");
    const auto sobra = Arquivos(FOut);
    // The foreign reply stays, since deleting it would lose the answer another caller is waiting
    // for.
    ASSERT_EQ(sobra.size(), 1u);
    EXPECT_NE(Ler(FOut / sobra[0]).find("outra sessao"), std::string::npos);
}

TEST_F(ZURoIntegradorEmulador, EEDevolveOXmlInteiroEErroLevanta)
{
    integrador.NomeComponente = "VFP-e";
    integrador.NomeMetodo = "RespostaFiscal";
    Falhas("ee\n");
    // With code EE the caller gets the whole XML, not just the content of the reply.
    const std::string inteiro = integrador.Enviar(true);
    EXPECT_EQ(inteiro.rfind("<Integrador>", 0), 0u);
    EXPECT_EQ(inteiro, integrador.UltimaResposta());
    EXPECT_EQ(integrador.ComandoIntegrador().IntegradorResposta().Codigo, "EE");

    // The words after "erro" become the exception's message, and ErroResposta() still returns them
    // after the throw.
    Falhas("erro Validador fora do ar\n");
    try {
        integrador.Enviar(true);
        FAIL();
    } catch (const EIntegradorException& e) {
        EXPECT_STREQ(e.what(), "Validador fora do ar");
    }
    EXPECT_EQ(integrador.ErroResposta(), "Validador fora do ar");
    EXPECT_NE(Ler(FRaiz / "cliente.log").find("EIntegradorException: Validador fora do ar"), std::string::npos);

    // A component the integrator does not know.
    integrador.NomeComponente = "Desconhecido";
    // An unknown component is answered with EE, so it comes back as XML and raises nothing.
    EXPECT_NE(integrador.Enviar(true).find("<Codigo>EE</Codigo>"), std::string::npos);
}

TEST_F(ZURoIntegradorEmulador, RespostaEscritaDevagarEIlegivelPorUmTempo)
{
    integrador.NomeComponente = "VFP-e";
    integrador.NomeMetodo = "RespostaFiscal";
    // Both faults pass with time, so the exchange must keep trying a reply it cannot yet read or
    // parse instead of failing at the first attempt.
    Falhas("escrita-lenta 1200\n");
    const std::string lenta = integrador.Enviar(true);
    EXPECT_EQ(lenta.rfind("RF", 0), 0u) << lenta;

    Falhas("ilegivel 1200\n");
    const std::string ilegivel = integrador.Enviar(true);
    EXPECT_EQ(ilegivel.rfind("RF", 0), 0u) << ilegivel;
    EXPECT_TRUE(Arquivos(FOut).empty());
}

TEST_F(ZURoIntegradorEmulador, ConsultaNumeroSessaoDevolveARespostaGuardada)
{
    integrador.NomeComponente = "VFP-e";
    integrador.NomeMetodo = "RespostaFiscal";
    const std::string primeira = integrador.Enviar(true);
    const int sessao = integrador.NumeroSessao();
    EXPECT_EQ(integrador.ConsultarNumeroSessaoIntegrador(sessao), primeira);
    // The next number, wrapped to stay within 1 to 999999: 4321 gives 4322 and 999999 gives 1. It
    // always differs from the session just used, so no stored reply is expected.
    EXPECT_THROW(integrador.ConsultarNumeroSessaoIntegrador(sessao % 999999 + 1), EIntegradorException);
}

} // namespace
