// Number voiding: the request and its Id, the justification, and the stand-in's
// answers 102 (stored), 563 (voided already, stored too under a name of its own, never over a
// stored 102, whichever month's folder holds it, nor under its name when the 102 was lost), 256
// (overlapping a voided range) and 241.
#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>

#include "EventosStandin.h"
#include "ZURoText.h"

using namespace nfe;
using eventosws::ChaveSP;
using eventosws::EventosStandin;

namespace
{

class Inutilizacao : public EventosStandin
{
  protected:
    ~Inutilizacao() override { SetDateTimeClock(nullptr); }

    std::string ErroDe(int ano, int serie, int ini, int fim,
                       const std::string& just = "Numeracao pulada no PDV")
    {
        return Erro(
            [&] { nfe.WebServices().Inutiliza("11.222.333/0001-81", just, ano, 55, serie, ini, fim); });
    }

    // The folders split by year and month, as the checkout keeps them.
    void PastasPorMes()
    {
        nfe.Configuracoes().Arquivos().SetSepararPorAno(true);
        nfe.Configuracoes().Arquivos().SetSepararPorMes(true);
    }

    // The component's clock (the days that name its folders) at day `dia`, 10:00, of the month
    // `meses` after the system's current one; the system's again when the test ends.
    static void MesesDepois(int meses, int dia)
    {
        const TDateTime agora = EncodeDateTime(hoje.year + (hoje.month - 1 + meses) / 12,
                                               (hoje.month - 1 + meses) % 12 + 1, dia, 10);
        SetDateTimeClock([agora] { return agora; });
    }

    static inline const TDateTimeParts hoje = DecodeDateTime(UnixTimeToLocalDateTime(std::time(nullptr)));
};

} // namespace

TEST(InutNFe, IdOfStateYearDocumentModelSeriesAndRange)
{
    const struct {
        int cUF;
        const char* documento;
        const char* id;
        const char* campoDoc;
    } casos[] = {
        {35, "11.222.333/0001-81", "ID35241122233300018165001000000010000000012",
         "<CNPJ>11222333000181</CNPJ>"},
        {51, "529.982.247-25", "ID51240005299822472565001000000010000000012", "<CPF>52998224725</CPF>"},
    };
    for (const auto& c : casos) {
        TinutNFe inut;
        inut.cUF = c.cUF;
        inut.ano = 2024;
        inut.CNPJ = c.documento;
        inut.modelo = 65;
        inut.serie = 1;
        inut.nNFIni = 10;
        inut.nNFFin = 12;
        inut.tpAmb = TfisTipoAmbiente::taHomologacao;
        inut.xJust = "Numeracao pulada no PDV";
        inut.Versao = "4.00";
        EXPECT_TRUE(inut.GerarXML()) << inut.Gerador.ListaDeAlertas.Text();
        EXPECT_EQ(inut.ID, c.id);
        EXPECT_EQ(inut.ObterNomeArquivo(), std::string(c.id).substr(2) + "-ped-inu.xml");
        const std::string& x = inut.Gerador.ArquivoFormatoXML;
        EXPECT_NE(x.find("<ano>24</ano>"), std::string::npos) << x;
        EXPECT_NE(x.find(c.campoDoc), std::string::npos) << x;
    }

    // Outside state 51 an 11-digit document still makes a CNPJ field, with an alert.
    TinutNFe cpf;
    cpf.cUF = 35;
    cpf.ano = 24;
    cpf.CNPJ = "52998224725";
    cpf.modelo = 65;
    cpf.serie = 1;
    cpf.nNFIni = 12;
    cpf.nNFFin = 10;
    cpf.xJust = "Numeracao pulada no PDV";
    EXPECT_FALSE(cpf.GerarXML());
    const std::string alertas = cpf.Gerador.ListaDeAlertas.Text();
    EXPECT_NE(alertas.find("ID de inutilização inválido"), std::string::npos) << alertas;
    EXPECT_NE(alertas.find("O numero final não pode ser menor que o inicial"), std::string::npos) << alertas;
}

TEST_F(Inutilizacao, JustificationAndDocumentAreCheckedBeforeSending)
{
    const int antes = sefaz->Contagem("pedidos");
    EXPECT_EQ(
        ErroDe(2024, 1, 10, 12, " Catorze letra "),
        "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 "
        "caracteres");
    EXPECT_EQ(ErroDe(2024, 1, 10, 12, "   "),
              "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
    EXPECT_EQ(Erro([&] {
                  nfe.WebServices().Inutiliza("11.222.333/0001-00", "Numeracao pulada no PDV", 2024, 55, 1,
                                              10, 12);
              }),
              "CNPJ: 11222333000100, inválido.");
    EXPECT_EQ(sefaz->Contagem("pedidos"), antes);
}

TEST_F(Inutilizacao, VoidedThenVoidedAgainThenARangeHoldingAnAuthorisedNumber)
{
    TNFeInutilizacao& s = nfe.WebServices().Inutilizacao();
    ASSERT_TRUE(
        nfe.WebServices().Inutiliza("11.222.333/0001-81", "Numeracao pulada no PDV", 2024, 55, 1, 10, 12))
        << log;
    EXPECT_EQ(s.cStat(), 102);
    EXPECT_EQ(s.ID, "ID35241122233300018155001000000010000000012");
    EXPECT_EQ(s.Protocolo.size(), 15u);
    const std::string arquivo = s.NomeArquivo;
    EXPECT_TRUE(arquivo.ends_with("/35241122233300018155001000000010000000012-procInutNFe.xml")) << arquivo;
    ASSERT_TRUE(std::filesystem::exists(arquivo)) << log;
    EXPECT_EQ(Xmllint(arquivo, "procInutNFe_v4.00.xsd"), "");
    EXPECT_EQ(Xmlsec(arquivo, "infInut"), "");
    EXPECT_EQ(s.XML_ProcInutNFe().find("<ProcInutNFe versao=\"4.00\""), 38u);

    // The saved document reads back: request fields, signature and answer.
    TinutNFe lido;
    ASSERT_TRUE(lido.LerXML(arquivo));
    EXPECT_EQ(lido.ID, s.ID);
    EXPECT_EQ(lido.nNFIni, 10);
    EXPECT_EQ(lido.nNFFin, 12);
    EXPECT_EQ(lido.xJust, "Numeracao pulada no PDV");
    EXPECT_FALSE(lido.signature.SignatureValue.empty());
    EXPECT_EQ(lido.RetInutNFe.cStat, 102);
    EXPECT_EQ(lido.RetInutNFe.nProt, s.Protocolo);
    EXPECT_EQ(lido.RetInutNFe.xJust, "Numeracao pulada no PDV");

    // The same range again: 563, raised, and still saved, under a name of its own.
    std::filesystem::remove(arquivo);
    EXPECT_EQ(ErroDe(2024, 1, 10, 12),
              "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização");
    EXPECT_EQ(s.cStat(), 563);
    EXPECT_TRUE(std::filesystem::exists(s.NomeArquivo));

    // A range that only overlaps it: 256, nothing saved (its other numbers are not voided).
    EXPECT_EQ(ErroDe(2024, 1, 11, 15),
              "Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ");
    EXPECT_EQ(s.cStat(), 256);
    EXPECT_TRUE(s.XML_ProcInutNFe().empty());

    // A range holding an authorised number: 241, nothing saved, the name kept.
    const std::string do563 = s.NomeArquivo;
    Autorizar(ChaveSP(21));
    EXPECT_EQ(ErroDe(2024, 1, 20, 22), "Rejeição: Um número da faixa já foi utilizado");
    EXPECT_EQ(s.cStat(), 241);
    EXPECT_EQ(s.NomeArquivo, do563);
    EXPECT_TRUE(s.XML_ProcInutNFe().empty());
    EXPECT_EQ(Arquivos(pasta / "inu", ".xml"), std::vector<std::string>{do563});
    EXPECT_FALSE(std::filesystem::exists(sefaz->Dir() + "erros.log"))
        << PastaTemporaria::Ler(sefaz->Dir() + "erros.log");
}

// A stored accepted voiding is the shop's only proof of it: the same range voided again (563,
// or a second 102 with another protocol) keeps the stored file as it was, puts the later answer
// beside it, and the stored proof reads back through the service.
TEST_F(Inutilizacao, AStoredVoidingIsNeverOverwritten)
{
    const struct {
        const char* nome;
        const char* trocar;
        int cStat;
    } casos[] = {
        {"563", "[]", 563},
        {"102 outra vez",
         R"([["<cStat>563</cStat>", "<cStat>102</cStat>"],
             ["</dhRecbto>", "</dhRecbto><nProt>999999999999999</nProt>"]])",
         102},
    };
    TNFeInutilizacao& s = nfe.WebServices().Inutilizacao();
    int serie = 1;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ++serie;
        sefaz->Controle("{}");
        ASSERT_TRUE(nfe.WebServices().Inutiliza("11.222.333/0001-81", "Numeracao pulada no PDV", 2024, 55,
                                                serie, 10, 12))
            << log;
        const std::string arquivo = s.NomeArquivo;
        const std::string protocolo = s.Protocolo;
        const std::string prova = PastaTemporaria::Ler(arquivo);
        ASSERT_NE(prova.find("<cStat>102</cStat>"), std::string::npos) << prova;

        sefaz->Controle(std::string(R"({"NfeInutilizacao": {"trocar": )") + c.trocar + "}}");
        try {
            nfe.WebServices().Inutiliza("11.222.333/0001-81", "Numeracao pulada no PDV", 2024, 55, serie, 10,
                                        12);
        } catch (const std::exception&) {
        }
        EXPECT_EQ(s.cStat(), c.cStat);
        EXPECT_EQ(s.NomeArquivo, arquivo);
        EXPECT_EQ(PastaTemporaria::Ler(arquivo), prova) << "the proof kept as it was";
        const std::string aParte =
            arquivo.substr(0, arquivo.size() - 4) + "-" + std::to_string(c.cStat) + ".xml";
        EXPECT_NE(PastaTemporaria::Ler(aParte).find("<cStat>" + std::to_string(c.cStat) + "</cStat>"),
                  std::string::npos)
            << "the later answer kept beside it";

        TinutNFe guardada;
        ASSERT_TRUE(s.InutilizacaoGuardada(guardada));
        EXPECT_EQ(guardada.RetInutNFe.cStat, 102);
        EXPECT_EQ(guardada.RetInutNFe.nProt, protocolo);
        EXPECT_EQ(guardada.nNFIni, 10);
        EXPECT_EQ(guardada.nNFFin, 12);
    }
}

// An accepted answer that speaks of another taxpayer, state, series or range than the request's
// proves nothing of it: refused, naming the field, with nothing kept and no document written.
TEST_F(Inutilizacao, AnswerOfAnotherRequestIsRefusedAndNothingIsWritten)
{
    const struct {
        const char* trocar;
        const char* mensagem;
    } casos[] = {
        // A CPF, written as the answer's schema holds one.
        {R"([["<CNPJ>11222333000181</CNPJ>", "<CNPJ>00052998224725</CNPJ>"]])",
         "CNPJ/CPF 00052998224725 (pedido: 11222333000181)"},
        {R"([["<cUF>35</cUF>", "<cUF>33</cUF>"]])", "cUF 33 (pedido: 35)"},
        {R"([["<ano>24</ano>", "<ano>23</ano>"]])", "ano 23 (pedido: 24)"},
        {R"([["<mod>55</mod>", "<mod>65</mod>"]])", "mod 65 (pedido: 55)"},
        {R"([["<serie>1</serie>", "<serie>920</serie>"]])", "serie 920 (pedido: 1)"},
        {R"([["<nNFIni>30</nNFIni>", "<nNFIni>429</nNFIni>"]])", "nNFIni 429 (pedido: 30)"},
        {R"([["<nNFFin>32</nNFFin>", "<nNFFin>429</nNFFin>"]])", "nNFFin 429 (pedido: 32)"},
    };
    TNFeInutilizacao& s = nfe.WebServices().Inutilizacao();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.trocar);
        sefaz->Controle(std::string(R"({"NfeInutilizacao": {"trocar": )") + c.trocar + "}}");
        const std::string antes = s.NomeArquivo;
        EXPECT_EQ(ErroDe(2024, 1, 30, 32),
                  std::string("A resposta da inutilização não corresponde ao pedido: ") + c.mensagem);
        EXPECT_EQ(s.cStat(), 0);
        EXPECT_TRUE(s.Protocolo.empty());
        EXPECT_TRUE(s.XML_ProcInutNFe().empty());
        EXPECT_EQ(s.NomeArquivo, antes);
        EXPECT_TRUE(Arquivos(pasta / "inu", ".xml").empty());
        // The stand-in voided the range: the next request of it is another range.
        std::filesystem::remove_all(sefaz->Dir() + "estado/inutilizacoes");
    }
    EXPECT_FALSE(std::filesystem::exists(sefaz->Dir() + "erros.log"))
        << PastaTemporaria::Ler(sefaz->Dir() + "erros.log");
}

// The folders split by year and month, as the checkout keeps them: a range voided (102) in one
// month and asked again a month or thirteen months later is answered 563; the proof is found in
// the earlier month's folder, NomeArquivo names it, it stays as it was, and the 563 is kept in the
// new month's folder under a name of its own, never under the proof's.
TEST_F(Inutilizacao, AProofOfAnEarlierMonthIsFound)
{
    PastasPorMes();
    TNFeInutilizacao& s = nfe.WebServices().Inutilizacao();
    int serie = 40;
    for (const int meses : {1, 13}) {
        SCOPED_TRACE(meses);
        ++serie;
        MesesDepois(0, 15);
        ASSERT_TRUE(nfe.WebServices().Inutiliza("11.222.333/0001-81", "Numeracao pulada no PDV", hoje.year,
                                                55, serie, 10, 12))
            << log;
        const std::string prova = s.NomeArquivo;
        const std::string protocolo = s.Protocolo;
        const std::string texto = PastaTemporaria::Ler(prova);
        const std::string nome = std::filesystem::path(prova).filename().string();

        MesesDepois(meses, 3);
        EXPECT_EQ(ErroDe(hoje.year, serie, 10, 12),
                  "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização");
        EXPECT_EQ(s.cStat(), 563);
        EXPECT_EQ(s.NomeArquivo, prova);
        EXPECT_EQ(PastaTemporaria::Ler(prova), texto) << "the proof kept as it was";
        EXPECT_EQ(Arquivos(pasta / "inu", nome), std::vector<std::string>{prova})
            << "no other file of its name";
        const std::string novoMes = nfe.Configuracoes().Arquivos().GetPathInu();
        ASSERT_NE(std::filesystem::path(prova).parent_path(), std::filesystem::path(novoMes));
        const std::string aParte = novoMes + "/" + nome.substr(0, nome.size() - 4) + "-563.xml";
        EXPECT_NE(PastaTemporaria::Ler(aParte).find("<cStat>563</cStat>"), std::string::npos) << aParte;

        TinutNFe guardada;
        ASSERT_TRUE(s.InutilizacaoGuardada(guardada));
        EXPECT_EQ(guardada.RetInutNFe.nProt, protocolo);
    }
}

// The authority voids the range and its answer never arrives (the connection closed after it was
// processed): no proof is stored. The retry, the same month or the next, is answered 563, which
// holds no protocol: it is kept in that day's folder under a name of its own, NomeArquivo names
// it, and no file ever takes the proof's name.
TEST_F(Inutilizacao, ALostAnswersRetryKeepsThe563UnderItsOwnName)
{
    PastasPorMes();
    TNFeInutilizacao& s = nfe.WebServices().Inutilizacao();
    const int antes = sefaz->Contagem("inutilizacoes");
    int serie = 60;
    for (const int meses : {0, 1}) {
        SCOPED_TRACE(meses);
        ++serie;
        MesesDepois(0, 15);
        sefaz->Controle(R"({"NfeInutilizacao": {"falha": "fechar"}})");
        const std::string perdida = ErroDe(hoje.year, serie, 10, 12);
        EXPECT_EQ(s.cStat(), 0) << perdida;
        const std::string nome = KeepDigits(s.ID) + "-procInutNFe";
        ASSERT_EQ(nome.size(), 41u + 12u) << s.ID;

        sefaz->Controle("{}");
        MesesDepois(meses, 3);
        EXPECT_EQ(ErroDe(hoje.year, serie, 10, 12),
                  "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização");
        EXPECT_EQ(s.cStat(), 563);
        EXPECT_TRUE(s.Protocolo.empty());
        const std::string aParte = nfe.Configuracoes().Arquivos().GetPathInu() + "/" + nome + "-563.xml";
        EXPECT_EQ(s.NomeArquivo, aParte);
        EXPECT_NE(PastaTemporaria::Ler(aParte).find("<cStat>563</cStat>"), std::string::npos) << aParte;
        EXPECT_EQ(Arquivos(pasta / "inu", nome + ".xml"), std::vector<std::string>{})
            << "no file of the proof's name";
        TinutNFe guardada;
        EXPECT_FALSE(s.InutilizacaoGuardada(guardada));
    }
    EXPECT_EQ(sefaz->Contagem("inutilizacoes"), antes + 2) << "each range voided by the lost answer";
}
