// The protocol query against the stand-in authority: unknown, authorised and
// cancelled keys, the request written, key checks and the events extracted.
#include <filesystem>

#include <gtest/gtest.h>

#include "EventosStandin.h"

using namespace nfe;
using eventosws::ChaveSP;
using eventosws::EventosStandin;

namespace
{

// Adds nothing to EventosStandin and only gives these tests a suite name of their own. Inside them
// "nfe" is the component inherited from that fixture and hides the namespace of the same name.
class Consulta : public EventosStandin
{
};

} // namespace

TEST_F(Consulta, KeyKeepsDigitsAndRefusesABadCheckDigit)
{
    TNFeConsulta& c = nfe.WebServices().Consulta();
    const std::string chave = ChaveSP(1);
    // Puts a dot after the 4th digit and a space after the 24th, so the setter has to drop them to
    // get back the 44 digits compared below.
    std::string comSeparadores = chave.substr(0, 4) + "." + chave.substr(4, 20) + " " + chave.substr(24);
    c.SetNFeChave(comSeparadores);
    EXPECT_EQ(c.NFeChave(), chave);

    std::string errada = chave;
    // Changes the last digit only, which is the check digit: 9 turns into 0 and any other digit
    // goes up by one. The key keeps its length and stays numeric, so the check digit is the sole
    // reason to refuse it.
    errada.back() = errada.back() == '9' ? '0' : static_cast<char>(errada.back() + 1);
    EXPECT_EQ(Erro([&] { c.SetNFeChave(errada); }), "Chave \"" + errada + "\" inválida.");
    EXPECT_EQ(c.NFeChave(), chave) << "the key held stays";
}

TEST_F(Consulta, RequestIsTheConsSitNFeOfTheKeyAndSavedUnderIt)
{
    TConsSitNFe cons;
    cons.tpAmb = TfisTipoAmbiente::taHomologacao;
    cons.chNFe = ChaveSP(2);
    cons.Versao = "4.00";
    EXPECT_TRUE(cons.GerarXML());
    EXPECT_EQ(cons.Gerador.ArquivoFormatoXML,
              "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
              "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
                  cons.chNFe + "</chNFe></consSitNFe>");

    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave(cons.chNFe);
    // The result is not checked, since this key was never authorised in the test. The request must
    // be saved all the same, under the name that the request built by hand gives for the same key.
    c.Executar();
    EXPECT_TRUE(std::filesystem::exists(pasta / ("docs/" + cons.ObterNomeArquivo()))) << log;
}

TEST_F(Consulta, UnknownKeyIs217AndFalse)
{
    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave(ChaveSP(3));
    EXPECT_FALSE(c.Executar());
    EXPECT_EQ(c.cStat(), 217);
    EXPECT_EQ(c.Msg(), "Rejeição: NF-e não consta na base de dados da SEFAZ");
    EXPECT_TRUE(c.Protocolo().empty());
    EXPECT_NE(c.URL().find("/NFe_SP_H/NfeConsultaProtocolo_4.00"), std::string::npos) << c.URL();
}

TEST_F(Consulta, AuthorisedKeyGivesItsProtocol)
{
    const std::string chave = ChaveSP(4);
    Autorizar(chave);
    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave(chave);
    ASSERT_TRUE(c.Executar()) << log;
    EXPECT_EQ(c.cStat(), 100);
    EXPECT_EQ(c.Protocolo(), eventosws::kNProtAutorizacao);
    EXPECT_EQ(c.protNFe().cStat, 100);
    EXPECT_EQ(c.protNFe().digVal, "q2Vv4pA0mSE0B3RTsyBVqU1fI0E=");
    EXPECT_EQ(c.DhRecbto(), EncodeDateTime(2024, 1, 15, 10, 0, 0));
    EXPECT_EQ(c.procEventoNFe().Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(sefaz->Dir() + "erros.log"));
}

// An answer about another key tells nothing of the one asked about: refused, nothing kept, and the
// note of the key asked about keeps its protocol and its file.
TEST_F(Consulta, AnswerAboutAnotherKeyIsRefusedAndChangesNoNote)
{
    const std::string chave = ChaveSP(6);
    const std::string outra = ChaveSP(7);
    Autorizar(chave);
    sefaz->Controle(R"({"NfeConsultaProtocolo": {"trocar": [[")" + chave + R"(", ")" + outra + R"("]]}})");
    NotaFiscal& nota = nfe.NotasFiscais().Add();
    nota.NFe.infNFe.ID = "NFe" + chave;
    nota.NFe.Ide.tpAmb = TfisTipoAmbiente::taHomologacao;
    // The note starts with a protocol but no status, so both a replaced protocol and a filled
    // cStat would give away a change made from the refused answer.
    nota.NFe.procNFe.nProt = "135240000000001";
    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave(chave);
    EXPECT_FALSE(c.Executar());
    EXPECT_EQ(c.Msg(), "A resposta da consulta é da chave " + outra + ", não da chave consultada " + chave);
    // The status is 0 and not the one the answer carried, because the answer is dropped as a
    // whole.
    EXPECT_EQ(c.cStat(), 0);
    EXPECT_TRUE(c.Protocolo().empty());
    EXPECT_EQ(nota.NFe.procNFe.nProt, "135240000000001");
    EXPECT_EQ(nota.NFe.procNFe.cStat, 0);
    EXPECT_TRUE(Arquivos(pasta / "nfe", ".xml").empty());
}

TEST_F(Consulta, CancelledKeyIs101WithTheEventAndItsFileExtracted)
{
    const std::string chave = ChaveSP(5);
    Autorizar(chave);
    evento::TEventoNFe& lote = nfe.EventoNFe();
    // The event list belongs to the component and EnvEvento sends whatever it holds, so it is
    // emptied before the one event is added. The outcome comes back in the same item, under
    // RetInfEvento.
    lote.Evento().Clear();
    evento::TInfEvento& ev = lote.Evento().New()->InfEvento;
    eventoteste::Preencher(ev, TfisTpEvento::teCancelamento, chave);
    nfe.WebServices().EnvEvento().idLote = 1;
    ASSERT_TRUE(nfe.WebServices().EnvEvento().Executar()) << log;
    ASSERT_EQ(lote.Evento().GetItem(0)->RetInfEvento.cStat, 135);
    const std::string nProtCanc = lote.Evento().GetItem(0)->RetInfEvento.nProt;
    // Registering the event may leave files of its own here. They are deleted so that the one
    // found after the query can only come from the extraction.
    std::filesystem::remove_all(pasta / "eventos");

    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave(chave);
    c.ExtrairEventos = true;
    ASSERT_TRUE(c.Executar()) << log;
    EXPECT_EQ(c.cStat(), 101);
    EXPECT_EQ(c.Protocolo(), nProtCanc) << "the cancelling event's protocol, not the authorisation's";
    EXPECT_EQ(c.Msg(), "Evento registrado e vinculado a NF-e");
    ASSERT_EQ(c.procEventoNFe().Count(), 1);
    const evento::TRetEventoNFe& r = c.procEventoNFe().GetItem(0)->RetEventoNFe;
    EXPECT_EQ(r.InfEvento.tpEvento, TfisTpEvento::teCancelamento);
    EXPECT_EQ(r.InfEvento.detEvento.xJust, "Erro de digitacao no valor do item");
    ASSERT_EQ(r.retEvento.Count(), 1);
    EXPECT_EQ(r.retEvento.GetItem(0)->RetInfEvento.cStat, 135);

    // No note loaded: with ExtrairEventos the event is written on its own, named by the Id digits.
    const auto arquivos = Arquivos(pasta / "eventos", "-procEventoNFe.xml");
    ASSERT_EQ(arquivos.size(), 1u) << log;
    // The name is made of the event type 110111, the 44 digits of the key and the two-digit
    // sequence 01, which makes 52 digits.
    EXPECT_TRUE(arquivos[0].ends_with("/110111" + chave + "01-procEventoNFe.xml")) << arquivos[0];
    EXPECT_EQ(Xmllint(arquivos[0], "procEventoNFe_v1.00.xsd"), "");
}

// An answer whose event Id is not made of digits cannot lead the event file out of
// the event folder: the name keeps the digits only.
TEST_F(Consulta, ExtractedEventNamesKeepDigitsOnly)
{
    const std::string chave = ChaveSP(6);
    // The handler answers in place of the network. It fills the response text, the HTTP status and
    // the internal error code, and Executar goes on to read that text as if it had been received.
    nfe.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                         std::string& resposta, int& http, int& interno) {
        http = 200;
        interno = 0;
        // The Id of the event puts a relative path before the key, while the rest of the answer is
        // an ordinary cancellation. Its protocol is the one expected from Protocolo below.
        resposta =
            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg>"
            "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
            "<verAplic>X</verAplic><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>"
            "<cUF>35</cUF><dhRecbto>2024-01-15T10:00:00-03:00</dhRecbto><chNFe>" +
            chave +
            "</chNFe><procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento "
            "Id=\"ID../../../../tmp/fora-" +
            chave +
            "\"><cOrgao>35</cOrgao><CNPJ>11222333000181</CNPJ><tpEvento>110111</tpEvento></infEvento>"
            "</evento><retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><tpEvento>110111</tpEvento>"
            "<nProt>135240000099999</nProt></infEvento></retEvento></procEventoNFe></retConsSitNFe>"
            "</nfeResultMsg></soap:Body></soap:Envelope>";
    };
    TNFeConsulta& c = nfe.WebServices().Consulta();
    c.SetNFeChave(chave);
    c.ExtrairEventos = true;
    ASSERT_TRUE(c.Executar()) << log;
    EXPECT_EQ(c.Protocolo(), "135240000099999");
    // Searches the whole temporary folder and not just "eventos", so a file written elsewhere
    // inside it would be found as well and fail the checks on count and prefix.
    const auto arquivos = Arquivos(pasta.Str(), "-procEventoNFe.xml");
    ASSERT_EQ(arquivos.size(), 1u);
    EXPECT_EQ(arquivos[0].rfind(pasta / "eventos/", 0), 0u) << arquivos[0];
    // Only 31 digits of the key are left. The path text after "ID" is 21 characters long and holds
    // no digit, so a cut of 52 characters, the length of a regular event Id, takes in those 21 and
    // the first 31 of the key.
    EXPECT_EQ(std::filesystem::path(arquivos[0]).filename().string(),
              chave.substr(0, 31) + "-procEventoNFe.xml");
}
