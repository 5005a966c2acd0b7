// The card-payment validator's messages: request files, number formats,
// replies and the flat payment-request reader.

#include <clocale>
#include <fstream>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "fisVFPe.h"

namespace
{

// Line ends at the end of the file are dropped, so an editor that adds a final newline doesn't
// break the exact comparison; those inside the text stay. The read is binary, so nothing else is
// translated. A file that can't be opened gives an empty string, and the test then fails as a text
// mismatch, not as an open error.
std::string Golden(const std::string& nome)
{
    std::ifstream in(std::string(PDV_SOURCE_DIR) + "/sat/tests/dados/vfpe/" + nome, std::ios::binary);
    std::string texto(std::istreambuf_iterator<char>(in), {});
    while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r'))
        texto.pop_back();
    return texto;
}

// Each request is filled with fixed values and must match its stored file byte for byte, so a
// change in tag order, spacing or number format shows up here. A deliberate change of format needs
// the file under dados/vfpe updated too.
TEST(VFPe, ArquivosDeRequisicao)
{
    TEnviarPagamento pagamento;
    pagamento.Identificador = 1234;
    pagamento.ChaveAcessoValidador = "25CFE38D-3B92-46C0-91CA-CFF751A82D3D";
    pagamento.ChaveRequisicao = "26359854-5698-1365-9856-965478231456";
    pagamento.Estabelecimento = "10";
    pagamento.SerialPOS = "ABC123";
    pagamento.CNPJ = "11222333000181";
    pagamento.IcmsBase = 0.23;
    pagamento.ValorTotalVenda = 1530;
    pagamento.HabilitarMultiplosPagamentos = true;
    pagamento.CodigoMoeda = "BRL";
    pagamento.OrigemPagamento = "Mesa 1234";
    EXPECT_EQ(pagamento.AsXMLString(), Golden("enviarpagamento.xml"));

    TStatusPagamento status;
    status.Identificador = 1235;
    status.ChaveAcessoValidador = "25CFE38D-3B92-46C0-91CA-CFF751A82D3D";
    status.CodigoAutorizacao = "20551";
    status.Bin = "123456";
    status.DonoCartao = "TESTE";
    status.DataExpiracao = "01/01";
    status.InstituicaoFinanceira = "STONE";
    status.Parcelas = 0;
    status.CodigoPagamento = "12846";
    status.ValorPagamento = 1530;
    status.IDFila = 1674068;
    status.Tipo = "1";
    status.UltimosQuatroDigitos = 1234;
    EXPECT_EQ(status.AsXMLString(), Golden("enviarstatuspagamento.xml"));

    TVerificarStatusValidador verificar;
    verificar.Identificador = 1236;
    verificar.ChaveAcessoValidador = "25CFE38D-3B92-46C0-91CA-CFF751A82D3D";
    verificar.IDFila = 1674068;
    verificar.CNPJ = "11222333000181";
    EXPECT_EQ(verificar.AsXMLString(), Golden("verificarstatusvalidador.xml"));

    TRespostaFiscal fiscal;
    fiscal.Identificador = 1237;
    fiscal.ChaveAcessoValidador = "25CFE38D-3B92-46C0-91CA-CFF751A82D3D";
    fiscal.IDFila = 1674068;
    fiscal.ChaveAcesso = "35240311222333000181590000000000010000010017";
    fiscal.Nsu = "1674068";
    fiscal.NumerodeAprovacao = "1234";
    fiscal.Bandeira = "VISA";
    fiscal.Adquirente = "STONE";
    fiscal.CNPJ = "11222333000181";
    // The value already carries its own CDATA wrapper, so the stored file also fixes how such
    // markup is written inside a field.
    fiscal.ImpressaoFiscal = "<![CDATA[texto]]>";
    fiscal.NumeroDocumento = "1674";
    EXPECT_EQ(fiscal.AsXMLString(), Golden("respostafiscal.xml"));
}

// The total of a payment request, whatever the machine's locale.
TEST(VFPe, ValorTotalVendaPelaChaveDoValidador)
{
    // Passing a null pointer only queries the current locale. The name is copied at once because
    // later setlocale calls may overwrite the returned buffer.
    const char* anterior = std::setlocale(LC_ALL, nullptr);
    const std::string salvo = anterior ? anterior : "C";
    for (const char* local : {"C", "de_DE.UTF-8"}) {
        // setlocale returns null and changes nothing when the system lacks the locale. Checking
        // first also matters for the next step, as std::locale throws on an unknown name.
        if (!std::setlocale(LC_ALL, local))
            GTEST_SKIP() << local << " is not installed";
        // Both the C and the C++ locale are switched, so number formatting through either library
        // would show its influence. German is a useful probe: it uses a decimal comma and may
        // group thousands with a point.
        std::locale::global(std::locale(local));
        SCOPED_TRACE(local);
        struct Caso {
            double valor;
            const char* chave;
            const char* escrito;
        };
        // The access key picks the number format. With ChaveAcessoValidadorRetida, 12.5 is written
        // 12,5 and 1530 has no decimals; with another key, 12.5 becomes 12.50 and 1234.56 keeps
        // its point and gets no thousands separator.
        for (const Caso& c : {Caso{12.5, "outra-chave", "12.50"}, Caso{12.5, ChaveAcessoValidadorRetida, "12,5"},
                              Caso{10.5, ChaveAcessoValidadorRetida, "10,5"},
                              Caso{1530, ChaveAcessoValidadorRetida, "1530"},
                              Caso{1234.56, "outra-chave", "1234.56"}}) {
            TEnviarPagamento p;
            p.ChaveAcessoValidador = c.chave;
            p.ValorTotalVenda = c.valor;
            EXPECT_NE(p.AsXMLString().find(std::string("<Nome>ValorTotalVenda</Nome><Valor>") + c.escrito +
                                           "</Valor>"),
                      std::string::npos)
                << c.valor << " " << c.chave;
        }
    }
    // The C++ locale goes first because setting a named global locale also resets the C one; the
    // saved C locale would otherwise be lost.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, salvo.c_str());
}

// Clear resets what belongs to one request (number, request key, total) but keeps the options that
// hold from one payment to the next, so a caller can reuse the object without setting them again.
TEST(VFPe, ClearMantemOpcoesDoPagamento)
{
    TEnviarPagamento p;
    p.Identificador = 9;
    p.ChaveRequisicao = "r";
    p.ValorTotalVenda = 3;
    p.HabilitarMultiplosPagamentos = true;
    p.HabilitarControleAntiFraude = true;
    p.CodigoMoeda = "BRL";
    p.EmitirCupomNFCE = true;
    p.OrigemPagamento = "Mesa";
    p.Clear();
    EXPECT_EQ(p.Identificador, 0);
    EXPECT_EQ(p.ChaveRequisicao, "");
    EXPECT_EQ(p.ValorTotalVenda, 0);
    EXPECT_TRUE(p.HabilitarMultiplosPagamentos && p.HabilitarControleAntiFraude && p.EmitirCupomNFCE);
    EXPECT_EQ(p.CodigoMoeda, "BRL");
    EXPECT_EQ(p.OrigemPagamento, "Mesa");
}

TEST(VFPe, Respostas)
{
    // A plain text comes back whole.
    TRespostaStatusPagamento status;
    status.SetXML("Pagamento confirmado");
    EXPECT_EQ(status.Retorno, "Pagamento confirmado");
    TRetornoRespostaFiscal fiscal;
    fiscal.SetXML("12345");
    EXPECT_EQ(fiscal.IdRespostaFiscal, "12345");

    // Shared start of the XML replies. The number 77 stands outside IntegradorResposta in the
    // text, yet is read into IntegradorResposta.Identificador.
    const std::string cabecalho = "<Integrador><Identificador><Valor>77</Valor></Identificador>"
                                  "<IntegradorResposta><Codigo>AP</Codigo><Valor>ok</Valor></IntegradorResposta>";
    // The same object is used again, so this also shows that RF-9 replaces the 12345 left by the
    // plain text.
    fiscal.SetXML(cabecalho + "<Resposta><retorno>RF-9</retorno></Resposta></Integrador>");
    EXPECT_EQ(fiscal.IdRespostaFiscal, "RF-9");
    EXPECT_EQ(fiscal.IntegradorResposta.Identificador, 77);

    TRespostaVerificarStatusValidador v;
    // Names in the reply differ in case from the fields: codigoautorizacao fills CodigoAutorizacao
    // and IDFILA fills IDFila. The amount 10,50 comes with a decimal comma and is read as 10.5,
    // and Bin, absent from the text, stays empty.
    v.SetXML(cabecalho + "<Resposta><codigoautorizacao>A1</codigoautorizacao><Parcelas>3</Parcelas>"
                         "<ValorPagamento>10,50</ValorPagamento><IDFILA>8</IDFILA><Tipo>2</Tipo></Resposta>"
                         "</Integrador>");
    EXPECT_EQ(v.CodigoAutorizacao, "A1");
    EXPECT_EQ(v.Parcelas, 3);
    EXPECT_DOUBLE_EQ(v.ValorPagamento, 10.5);
    EXPECT_EQ(v.IDFila, 8);
    EXPECT_EQ(v.Bin, "");
    EXPECT_EQ(v.IntegradorResposta.Codigo, "AP");

    TRespostaPagamento p;
    p.SetXML(cabecalho + "<Resposta><IDPagamento>55</IDPagamento><Mensagem>M</Mensagem>"
                         "<StatusPagamento>S</StatusPagamento><retorno>R</retorno></Resposta></Integrador>");
    EXPECT_EQ(p.IDPagamento, 55);
    // Joining the three texts checks them at once; a swapped pair would give another order than
    // MSR.
    EXPECT_EQ(p.Mensagem + p.StatusPagamento + p.Retorno, "MSR");
}

// The reader takes a run of tags with no root element around them. Estabelecimento is missing from
// the text and so loses its old value, while OrigemPagamento survives, in line with what Clear
// keeps. Both decimal marks are read: 0.23 with a point and 12,50 with a comma.
TEST(VFPe, LeituraDoPedidoDePagamento)
{
    TEnviarPagamento p;
    p.OrigemPagamento = "Mesa";
    p.Estabelecimento = "velho";
    p.SetAsXMLString("<identificador>42</identificador><chaveAcessoValidador>K</chaveAcessoValidador>"
                     "<chaveRequisicao>R</chaveRequisicao><CNPJ>11222333000181</CNPJ><SerialPOS>S1</SerialPOS>"
                     "<IcmsBase>0.23</IcmsBase><ValorTotalVenda>12,50</ValorTotalVenda>");
    EXPECT_EQ(p.Identificador, 42);
    EXPECT_EQ(p.ChaveAcessoValidador, "K");
    EXPECT_EQ(p.ChaveRequisicao, "R");
    EXPECT_EQ(p.Estabelecimento, "");
    EXPECT_EQ(p.CNPJ, "11222333000181");
    EXPECT_EQ(p.SerialPOS, "S1");
    EXPECT_DOUBLE_EQ(p.IcmsBase, 0.23);
    EXPECT_DOUBLE_EQ(p.ValorTotalVenda, 12.5);
    EXPECT_EQ(p.OrigemPagamento, "Mesa");
}

} // namespace
