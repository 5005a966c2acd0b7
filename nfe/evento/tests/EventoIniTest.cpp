/*
 * Checks how LerFromIni turns INI text into a batch of events: which sections are read, where
 * numbered lists end, which defaults fill absent keys and which input is refused. The fixture
 * registers the event type parser before each test and holds the batch that the test loads and
 * then inspects through Ev. Some tests load the same batch more than once, so they also show that
 * a new read replaces the result of the last one.
 */
#include <string>

#include <gtest/gtest.h>

#include "EventoTestSupport.h"
#include "ZURoException.h"

using namespace eventoteste;
using T = TfisTpEvento;

namespace
{

const std::string K = Chave();

class EventoIni : public ::testing::Test
{
  protected:
    // Runs ahead of each test body, so the registration is in place before LerFromIni meets a
    // tpEvento code such as 110111.
    void SetUp() override { nfe::RegisterNFeEventTypeParser(); }
    TEventoNFe lote;
    // The index starts at zero, so section EVENTO001 is Ev(0). The reference points into lote and
    // belongs to the batch as last loaded.
    const TInfEvento& Ev(int i) const { return lote.Evento().GetItem(i)->InfEvento; }
};

} // namespace

TEST_F(EventoIni, SectionsUntilTheFirstWithoutKeyAndTheirDefaults)
{
    lote.Evento().New(); // replaced
    // EVENTO003 is absent, so reading stops there and EVENTO004 is not reached although it has a
    // key: two events result.
    ASSERT_TRUE(
        lote.LerFromIni("[EVENTO]\nidLote=20240115103000\n[CCE]\nidLote=5\n"
                        "[EVENTO001]\nchNFe=" +
                        K +
                        "\ntpEvento=110111\ncOrgao=35\nCNPJ=11222333000181\n"
                        "dhEvento=15/01/2024 10:30:00\nnProt=135240000012345\nxJust=Erro de digitacao\n"
                        "[EVENTO002]\nchNFe=" +
                        K +
                        "\ntpEvento=110110\nnSeqEvento=3\nversaoEvento=1.01\n"
                        "xCorrecao=Troca do CFOP\nchNFeRef=123\nnProtEvento=99\n"
                        "[EVENTO004]\nchNFe=" +
                        K + "\n"));
    EXPECT_EQ(lote.idLote, 20240115103000); // "EVENTO" wins over "CCE", 64 bits
    ASSERT_EQ(lote.Evento().Count(), 2);
    EXPECT_EQ(Ev(0).tpEvento, T::teCancelamento);
    EXPECT_EQ(Ev(0).cOrgao(), 35);
    EXPECT_EQ(Ev(0).dhEvento, EncodeDateTime(2024, 1, 15, 10, 30, 0));
    // The first section has no nSeqEvento, versaoEvento or verAplic, so 1, 1.00 and 1.0 are the
    // defaults; the second section shows the first two overridden.
    EXPECT_EQ(Ev(0).nSeqEvento, 1);
    EXPECT_EQ(Ev(0).versaoEvento, "1.00");
    EXPECT_EQ(Ev(0).detEvento.nProt, "135240000012345");
    EXPECT_EQ(Ev(0).detEvento.verAplic, "1.0");
    EXPECT_EQ(Ev(0).detEvento.xCondUso(), kCondUsoCCe);
    EXPECT_EQ(Ev(1).tpEvento, T::teCCe);
    EXPECT_EQ(Ev(1).nSeqEvento, 3);
    EXPECT_EQ(Ev(1).versaoEvento, "1.01");
    // A missing dhEvento leaves the date at zero and does not fail, unlike a malformed one, which
    // throws.
    EXPECT_EQ(Ev(1).dhEvento, 0);
    EXPECT_EQ(Ev(1).detEvento.xCorrecao, "Troca do CFOP");
    EXPECT_EQ(Ev(1).detEvento.chNFeRef, "123");
    EXPECT_EQ(Ev(1).detEvento.nProtEvento, "99");
}

TEST_F(EventoIni, BatchNumberAndCorrectionLetterFlag)
{
    // With the flag set, the event becomes a teCCe even though its section says 110111. Without an
    // EVENTO section, the batch number is taken from CCE.
    ASSERT_TRUE(lote.LerFromIni("[CCE]\nidLote=77\n[EVENTO001]\nchNFe=" + K + "\ntpEvento=110111\n", true));
    EXPECT_EQ(lote.idLote, 77);
    ASSERT_EQ(lote.Evento().Count(), 1);
    EXPECT_EQ(Ev(0).tpEvento, T::teCCe);

    // Reading into the same batch again resets idLote from 77 to 0 and drops the earlier event.
    ASSERT_TRUE(lote.LerFromIni("[EVENTO001]\ncOrgao=35\ntpEvento=110111\n"));
    EXPECT_EQ(lote.idLote, 0);
    EXPECT_EQ(lote.Evento().Count(), 0); // no chNFe: no event

    EXPECT_THROW(lote.LerFromIni("nem INI nem arquivo <x>"), EZURoException);
    EXPECT_THROW(lote.LerFromIni("/nao/existe/eventos.ini"), EZURoException);
    // The key is valid and only the date is not, so the exception comes from the date; its exact
    // type is left open.
    EXPECT_THROW(lote.LerFromIni("[EVENTO001]\nchNFe=" + K + "\ndhEvento=ontem\n"), std::exception);
}

TEST_F(EventoIni, EpecTakesTheAddresseeAndInterestedPartiesTheirList)
{
    ASSERT_TRUE(lote.LerFromIni("[DEST]\nDestUF=SP\nDestCNPJCPF=52998224725\nDestIE=ISENTO\n"
                                "[autXML01]\nCNPJCPF=11.444.777/0001-61\n[autXML02]\nCNPJCPF=529.982.247-25\n"
                                "[autXML04]\nCNPJCPF=11222333000181\n"
                                "[EVENTO001]\nchNFe=" +
                                K +
                                "\ntpEvento=110140\ncOrgaoAutor=35\ndhEmi=15/01/2024 10:00:00\n"
                                "IE=110042490114\nvNF=150,75\nvICMS=27.14\nxCorrecao=ignorada\n"
                                "[EVENTO002]\nchNFe=" +
                                K +
                                "\ntpEvento=110150\ncOrgaoAutor=35\ntpAutor=2\n"
                                "tpAutorizacao=1\n"
                                "[EVENTO003]\nchNFe=" +
                                K +
                                "\ntpEvento=110130\nlatGPS=-23,55052\nlongGPS=-46.633308\n"
                                "dhEntrega=14/01/2024 16:45:10\nnDoc=123\nxNome=Maria\nhashComprovante=h\n"));
    ASSERT_EQ(lote.Evento().Count(), 3);
    const TDetEvento& epec = Ev(0).detEvento;
    EXPECT_EQ(Ev(0).tpEvento, T::teEPECNFe);
    EXPECT_EQ(epec.dest.UF, "SP");
    EXPECT_EQ(epec.dest.CNPJCPF, "52998224725");
    EXPECT_EQ(epec.dest.IE, "ISENTO");
    // Both decimal marks are accepted: the INI has vNF with a comma and vICMS with a point.
    EXPECT_EQ(epec.vNF, Money::Parse("150,75"));
    EXPECT_EQ(epec.vICMS, Money::Parse("27,14"));
    // No vST, tpNF or tpAutor is given in this section, so these are defaults: zero, outgoing and
    // the issuing company.
    EXPECT_EQ(epec.vST, Money());
    EXPECT_EQ(epec.tpNF, TfisTipoNFe::tnSaida);
    EXPECT_EQ(epec.tpAutor, TfisTipoAutor::taEmpresaEmitente);
    EXPECT_EQ(epec.dhEmi, EncodeDateTime(2024, 1, 15, 10, 0, 0));
    // Keys foreign to the event type are skipped: xCorrecao was given in this section, and the
    // autXML sections exist, yet an EPEC takes neither.
    EXPECT_EQ(epec.xCorrecao, "");
    EXPECT_EQ(epec.autXML().Count(), 0);

    const TDetEvento& ator = Ev(1).detEvento;
    EXPECT_EQ(ator.tpAutor, TfisTipoAutor::taEmpresaDestinataria);
    EXPECT_EQ(ator.tpAutorizacao, nfe::TAutorizacao::taPermite);
    ASSERT_EQ(ator.autXML().Count(), 2); // autXML03 is missing: the list ends there
    // The punctuation of the document is removed on reading: 11.444.777/0001-61 is stored as its
    // 14 digits.
    EXPECT_EQ(ator.autXML().GetItem(0)->CNPJCPF, "11444777000161");
    EXPECT_EQ(ator.autXML().GetItem(1)->CNPJCPF, "52998224725");

    const TDetEvento& entrega = Ev(2).detEvento;
    // The latitude is written with a comma and the longitude with a point; both keep their sign
    // and decimals.
    EXPECT_DOUBLE_EQ(entrega.latGPS, -23.55052);
    EXPECT_DOUBLE_EQ(entrega.longGPS, -46.633308);
    EXPECT_EQ(entrega.dhEntrega, EncodeDateTime(2024, 1, 14, 16, 45, 10));
    EXPECT_EQ(entrega.nDoc, "123");
    EXPECT_EQ(entrega.tpAutor, TfisTipoAutor::taEmpresaEmitente);
    EXPECT_EQ(entrega.verAplic, "1.0");
}
