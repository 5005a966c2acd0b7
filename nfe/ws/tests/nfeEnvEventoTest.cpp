// Event sending against the stand-in authority: the stored cancellation, the
// routing of every event type, pairing of answers, duplicates, batch
// rejections and the checks made before sending.
#include <filesystem>

#include <gtest/gtest.h>

#include "EventosStandin.h"

using namespace nfe;
using eventosws::ChaveSP;
using eventosws::EventosStandin;
using T = TfisTpEvento;

namespace
{

// The tests add events with Novo, send the whole batch with Enviar and read each outcome with Ret.
// Indexes follow the order of the Novo calls, so Ret(0) belongs to the first event added.
class EnvEvento : public EventosStandin
{
  protected:
    // Appends an event and returns a reference into the batch, so a test can still change its
    // details before Enviar. The sequence is set after Preencher so that the caller's value is the
    // one that stands.
    evento::TInfEventoCollectionItem& Novo(T tipo, const std::string& chave, int seq = 1)
    {
        evento::TInfEventoCollectionItem& e = *nfe.EventoNFe().Evento().New();
        eventoteste::Preencher(e.InfEvento, tipo, chave);
        e.InfEvento.nSeqEvento = seq;
        return e;
    }
    // Reads the answer record held on the sent event itself, not the list parsed from the reply,
    // which EventoRetorno() gives. The two can differ, and several tests compare them.
    evento::TRetInfEvento& Ret(int i) { return nfe.EventoNFe().Evento().GetItem(i)->RetInfEvento; }
    // True means the batch was processed, even if an event in it was refused with 573. A rejection
    // of the whole batch gives false, and a message that fails its validation raises instead,
    // hence the Erro wrapper in those tests.
    bool Enviar(std::int64_t lote = 1)
    {
        nfe.WebServices().EnvEvento().idLote = lote;
        return nfe.WebServices().EnvEvento().Executar();
    }
    void SetUp() override
    {
        EventosStandin::SetUp();
        // Must follow the base SetUp: the batch has to start empty for index 0 to be the first
        // event a test adds.
        nfe.EventoNFe().Evento().Clear();
    }
};

} // namespace

TEST_F(EnvEvento, CancellationIsRegisteredAndStoredAsAValidSignedProcEvento)
{
    const std::string chave = ChaveSP(101);
    Autorizar(chave);
    Novo(T::teCancelamento, chave).InfEvento.detEvento.xJust = "Venda desfeita";
    // Goes through GetItem(0) to show that it is the same event Novo returned: the 14-character
    // text gives way to one of 16.
    nfe.EventoNFe().Evento().GetItem(0)->InfEvento.detEvento.xJust = "Cliente desistiu";
    ASSERT_EQ(nfe.EventoNFe().Evento().GetItem(0)->InfEvento.detEvento.xJust.size(), 16u);
    ASSERT_TRUE(Enviar(7)) << log;
    TNFeEnvEvento& s = nfe.WebServices().EnvEvento();
    // 128 is the status of the batch; the event's own result is the 135 in its record. Both need
    // checking, as a processed batch may hold refused events.
    EXPECT_EQ(s.cStat(), 128);
    EXPECT_NE(s.URL().find("/NFe_SP_H/RecepcaoEvento_4.00"), std::string::npos) << s.URL();
    EXPECT_EQ(Ret(0).cStat, 135);
    EXPECT_EQ(Ret(0).xMotivo, "Evento registrado e vinculado a NF-e");
    EXPECT_EQ(Ret(0).nProt.size(), 15u);
    // The Id is "ID", the type code 110111, the key and the sequence padded to two digits, so
    // sequence 1 ends in "01". The stored file's name is the same text without "ID".
    EXPECT_EQ(nfe.EventoNFe().Evento().GetItem(0)->InfEvento.id, "ID110111" + chave + "01");

    const std::string arquivo = Ret(0).NomeArquivo;
    EXPECT_TRUE(arquivo.ends_with("/110111" + chave + "01-procEventoNFe.xml")) << arquivo;
    ASSERT_TRUE(std::filesystem::exists(arquivo));
    // Both helpers return an empty string when the document passes; otherwise the text shows up in
    // the failure message.
    EXPECT_EQ(Xmllint(arquivo, "procEventoNFe_v1.00.xsd"), "");
    EXPECT_EQ(Xmlsec(arquivo, "infEvento"), "");
    EXPECT_EQ(Ret(0).XML.rfind("<?xml", 0), 0u);

    // A fresh object reads the file, so these values come from what was stored and not from the
    // batch still in memory.
    evento::TEventoNFe lido;
    ASSERT_TRUE(lido.LerXML(arquivo));
    ASSERT_EQ(lido.Evento().Count(), 1);
    EXPECT_EQ(lido.Evento().GetItem(0)->RetInfEvento.cStat, 135);
    EXPECT_EQ(lido.Evento().GetItem(0)->RetInfEvento.nProt, Ret(0).nProt);

    // Batch 7 stamps the request and answer files.
    EXPECT_TRUE(std::filesystem::exists(pasta / "docs/7-ped-eve.xml"));
    EXPECT_TRUE(std::filesystem::exists(pasta / "docs/7-eve.xml"));
    EXPECT_FALSE(std::filesystem::exists(sefaz->Dir() + "erros.log"))
        << PastaTemporaria::Ler(sefaz->Dir() + "erros.log");
}

// Each type with a schema goes to the service its type calls for and is registered. The
// cancellation by substitution is an NFC-e's: it references the NFC-e issued off-line in
// contingency (tpEmis 9) that the authority holds.
TEST_F(EnvEvento, EveryTypeWithASchemaReachesItsServiceAndIsRegistered)
{
    const struct {
        T tipo;
        const char* secao;
        // Model 55 unless a row says otherwise; only the cancellation by substitution gives 65.
        const char* modelo = "55";
    } casos[] = {
        {T::teCCe, "/NFe_SP_H/"},
        {T::teCancelamento, "/NFe_SP_H/"},
        {T::tePedProrrog1, "/NFe_SP_H/"},
        {T::tePedProrrog2, "/NFe_SP_H/"},
        {T::teCanPedProrrog1, "/NFe_SP_H/"},
        {T::teCanPedProrrog2, "/NFe_SP_H/"},
        {T::teCancSubst, "/NFCe_SP_H/", "65"},
        {T::teManifDestConfirmacao, "/NFe_AN_H/"},
        {T::teManifDestCiencia, "/NFe_AN_H/"},
        {T::teManifDestDesconhecimento, "/NFe_AN_H/"},
        {T::teManifDestOperNaoRealizada, "/NFe_AN_H/"},
        {T::teEPECNFe, "/NFe_AN_H/"},
        {T::teComprEntregaNFe, "/NFe_AN_H/"},
        {T::teCancComprEntregaNFe, "/NFe_AN_H/"},
        {T::teAtorInteressadoNFe, "/NFe_AN_H/"},
    };
    // Incremented before use, so the cases run from 201 to 215, each with its own key and batch
    // number. The substitution is the seventh: its key has number 207 and the NFC-e it references
    // 1207.
    int numero = 200;
    for (const auto& c : casos) {
        SCOPED_TRACE(evento::TInfEvento::DescricaoTipoEvento(c.tipo));
        const std::string chave = ChaveSP(++numero, c.modelo);
        Autorizar(chave);
        // Without this the earlier cases would stay in the batch and Ret(0) would keep showing the
        // first one.
        nfe.EventoNFe().Evento().Clear();
        evento::TInfEventoCollectionItem& e = Novo(c.tipo, chave);
        if (c.tipo == T::teCancSubst) {
            const std::string ref = ChaveSP(numero + 1000, "65", 1, '9');
            Autorizar(ref);
            e.InfEvento.detEvento.chNFeRef = ref;
        }
        log.clear();
        ASSERT_TRUE(Enviar(numero)) << log;
        EXPECT_NE(nfe.WebServices().EnvEvento().URL().find(c.secao), std::string::npos)
            << nfe.WebServices().EnvEvento().URL();
        EXPECT_EQ(Ret(0).cStat, 135) << Ret(0).xMotivo;
        EXPECT_TRUE(std::filesystem::exists(Ret(0).NomeArquivo));
    }
    EXPECT_FALSE(std::filesystem::exists(sefaz->Dir() + "erros.log"))
        << PastaTemporaria::Ler(sefaz->Dir() + "erros.log");
}

// The three events share one key: the letters differ only in sequence, and the first letter and
// the cancellation only in type. Pairing answers by key alone, or by key and sequence, would mix
// them up.
TEST_F(EnvEvento, MixedTypesAndTwoLettersOfOneKeyEachGetTheirOwnAnswer)
{
    const std::string chave = ChaveSP(301);
    Autorizar(chave);
    Novo(T::teCCe, chave, 1);
    Novo(T::teCCe, chave, 2).InfEvento.detEvento.xCorrecao = "Correcao do numero do endereco";
    Novo(T::teCancelamento, chave, 1);
    ASSERT_TRUE(Enviar()) << log;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Ret(i).cStat, 135) << i << ": " << Ret(i).xMotivo;
    // Different protocols show that no answer was copied onto a neighbouring event.
    EXPECT_NE(Ret(0).nProt, Ret(1).nProt);
    EXPECT_NE(Ret(1).nProt, Ret(2).nProt);
    EXPECT_TRUE(Ret(1).NomeArquivo.ends_with("110110" + chave + "02-procEventoNFe.xml"))
        << Ret(1).NomeArquivo;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Xmlsec(Ret(i).NomeArquivo, "infEvento"), "") << i;
}

TEST_F(EnvEvento, RepeatedKeyTypeAndSequenceIs573AndWritesNoFile)
{
    const std::string chave = ChaveSP(302);
    Novo(T::teCCe, chave);
    ASSERT_TRUE(Enviar()) << log;
    ASSERT_EQ(Ret(0).cStat, 135);
    // Removes the first letter's file, so that any XML found at the end could only come from the
    // duplicate.
    std::filesystem::remove_all(pasta / "eventos");

    nfe.EventoNFe().Evento().Clear();
    Novo(T::teCCe, chave);
    ASSERT_TRUE(Enviar()) << log;
    EXPECT_EQ(Ret(0).cStat, 573);
    EXPECT_EQ(Ret(0).xMotivo, "Rejeição: Duplicidade de Evento");
    EXPECT_TRUE(Ret(0).NomeArquivo.empty());
    EXPECT_TRUE(Arquivos(pasta / "eventos", ".xml").empty());
    ASSERT_EQ(nfe.WebServices().EnvEvento().EventoRetorno().retEvento.Count(), 1);
    EXPECT_FALSE(nfe.WebServices().EnvEvento().EventoRetorno().retEvento.GetItem(0)->RetInfEvento.XML.empty())
        << "an answer item of an event not registered keeps the text the reader gave it";
}

TEST_F(EnvEvento, MixedResultsOnRequest)
{
    // Results are given in batch order. Neither key was sent before, so the 573 comes from this
    // setting and not from a real duplicate.
    sefaz->Controle(R"({"RecepcaoEvento": {"resultados": [573, 135]}})");
    Novo(T::teCCe, ChaveSP(303));
    Novo(T::teCCe, ChaveSP(304));
    ASSERT_TRUE(Enviar()) << log;
    EXPECT_EQ(Ret(0).cStat, 573);
    EXPECT_EQ(Ret(1).cStat, 135);
    EXPECT_TRUE(Ret(0).NomeArquivo.empty());
    EXPECT_FALSE(Ret(1).NomeArquivo.empty());
}

// An answer item about another key belongs to no event of the batch, wherever it stands: the event
// keeps its record as it was and nothing is stored for it.
TEST_F(EnvEvento, AnswerAboutAnotherKeyChangesNothing)
{
    const std::string chave = ChaveSP(307);
    const std::string outra = ChaveSP(308);
    // Each "trocar" pair is a text to find in the answer and its replacement: here the key of 307
    // becomes that of 308.
    sefaz->Controle(R"({"RecepcaoEvento": {"trocar": [["<chNFe>)" + chave + R"(</chNFe>", "<chNFe>)" + outra +
                    R"(</chNFe>"]]}})");
    Novo(T::teCCe, chave);
    ASSERT_TRUE(Enviar()) << log;
    ASSERT_EQ(nfe.WebServices().EnvEvento().EventoRetorno().retEvento.Count(), 1);
    // The parsed answer does say 135, so the zero in the event's record below comes from the
    // pairing and not from a refusal.
    EXPECT_EQ(nfe.WebServices().EnvEvento().EventoRetorno().retEvento.GetItem(0)->RetInfEvento.cStat, 135);
    EXPECT_EQ(Ret(0).cStat, 0);
    EXPECT_TRUE(Ret(0).nProt.empty());
    EXPECT_TRUE(Ret(0).NomeArquivo.empty());
    EXPECT_TRUE(Ret(0).XML.empty());
    EXPECT_TRUE(Arquivos(pasta / "eventos", ".xml").empty());
}

TEST_F(EnvEvento, BatchRejectionLeavesEveryAnswerRecordAsItWas)
{
    sefaz->Controle(R"({"RecepcaoEvento": {"cStat": 215}})");
    Novo(T::teCCe, ChaveSP(305));
    Novo(T::teCCe, ChaveSP(306));
    // A batch rejection is returned as false, with its code and text left in the service, and is
    // not raised.
    EXPECT_FALSE(Enviar());
    TNFeEnvEvento& s = nfe.WebServices().EnvEvento();
    EXPECT_EQ(s.cStat(), 215);
    EXPECT_EQ(s.Msg(), "Rejeição: Falha no schema XML");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Ret(i).cStat, 0);
        EXPECT_TRUE(Ret(i).nProt.empty());
    }
}

TEST_F(EnvEvento, TypeWithoutSchemaFailsBeforeSending)
{
    const int antes = sefaz->Contagem("pedidos");
    Novo(T::teVistoriaSuframa, ChaveSP(307));
    EXPECT_EQ(Erro([&] { Enviar(); }),
              "Falha na validação da Mensagem do Evento: Schema do Evento não foi definido");
    EXPECT_EQ(sefaz->Contagem("pedidos"), antes);
}

TEST_F(EnvEvento, DetailsFailingTheirSchemaFailBeforeSending)
{
    const int antes = sefaz->Contagem("pedidos");
    // Only the protocol is spoiled, three digits where a real one has 15, so the failure comes
    // from the details of a type that does have a schema.
    Novo(T::teCancelamento, ChaveSP(308)).InfEvento.detEvento.nProt = "123";
    // Compares only the start of the message, leaving out the details that follow it.
    EXPECT_EQ(Erro([&] { Enviar(); }).rfind("Falha na validação", 0), 0u);
    EXPECT_EQ(sefaz->Contagem("pedidos"), antes);
}

// SP's NFC-e EPEC service has a message schema of its own (eventoEPEC_v1.00.xsd),
// which includes tiposBasico_v3.10.xsd; the schema package does not carry that
// file, so the message cannot be validated and nothing is sent.
TEST_F(EnvEvento, NFCeEPECOfSPGoesToItsOwnService)
{
    // Configuration and key both say NFC-e here; the same event type with a model 55 key goes to
    // /NFe_AN_H/ in the routing test above.
    nfe.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFCe);
    Novo(T::teEPECNFe, ChaveSP(401, "65"));
    const int antes = sefaz->Contagem("pedidos");
    const std::string erro = Erro([&] { Enviar(); });
    // The address is already set although nothing was sent, so the routing can be checked despite
    // the validation error.
    EXPECT_NE(nfe.WebServices().EnvEvento().URL().find("/NFCe_SP_H/EventoEPEC_1.00"), std::string::npos)
        << nfe.WebServices().EnvEvento().URL();
    EXPECT_EQ(erro.rfind("Falha na validação da Mensagem do Evento: ", 0), 0u) << erro;
    EXPECT_NE(erro.find("tiposBasico_v3.10.xsd"), std::string::npos) << erro;
    EXPECT_EQ(sefaz->Contagem("pedidos"), antes);
}
