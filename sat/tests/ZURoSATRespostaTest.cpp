/*
 * Checks how the bar-separated replies of a SAT device are turned into fields, status records and
 * message texts, with no driver or device involved. A reply text goes into TZURoSATResposta, which
 * splits it and sets the session, codes and messages; LerStatusOperacional then takes that parsed
 * reply and fills a status record and the network settings. The tests reuse objects holding old
 * values on purpose, to tell what a read clears from what it leaves alone. Short, malformed and
 * unknown values are expected to end in defaults and not in exceptions.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Rede.h"
#include "ZURoDates.h"
#include "ZURoSATResposta.h"

namespace
{

// One reply text with the values its parse must give. The first int group holds session, return
// code and error code in that order, matching the brace lists below.
struct CasoResposta {
    const char* nome;
    std::string texto;
    std::size_t campos;
    int sessao, codigo, erro;
    std::string mensagem;
    int codigoSEFAZ;
    std::string mensagemSEFAZ;
};

TEST(ZURoSATResposta, ParsesEveryReplyShape)
{
    // Twelve fields, two of them empty in the middle; the positions of those after the gap are
    // checked at the end of the test.
    const std::string venda =
        "123|06000|0000|Emitido com sucesso + conteudo notas.|||QkFTRTY0|20240305101500|"
        "CFe35240311222333000181590000123450000011234561|0.00|200.00|QR";
    // A third field of four digits, blanks trimmed, is the error code and moves the message and
    // the SEFAZ pair one place on: " 1234 " gives 1234, while "12345" is taken as the message. A
    // reply too short to hold the SEFAZ pair, such as five fields when one is the error code,
    // keeps its whole text as the message. Numbers that do not parse become 0.
    const std::vector<CasoResposta> casos = {
        {"vazia", "", 0, 0, 0, 0, "", 0, ""},
        {"seis campos com erro", "7|06010|1999| Erro de validacao |999| Rejeicao ", 6, 7, 6010, 1999,
         "Erro de validacao", 999, "Rejeicao"},
        {"cinco campos com erro", "7|06010|1999|Erro|999", 5, 7, 6010, 1999, "7|06010|1999|Erro|999", 0, ""},
        {"tres campos", "8|08000|SAT em operacao", 3, 8, 8000, 0, "8|08000|SAT em operacao", 0, ""},
        {"erro com brancos", "9|06010| 1234 |msg|0|sefaz", 6, 9, 6010, 1234, "msg", 0, "sefaz"},
        {"status sem campo de erro", "5|10000|Resposta com Sucesso|0|ok|900004019", 6, 5, 10000, 0,
         "Resposta com Sucesso", 0, "ok"},
        {"numeros invalidos", "abc|xyz|12345|m|x|s", 6, 0, 0, 0, "12345", 0, "x"},
        {"venda", venda, 12, 123, 6000, 0, "Emitido com sucesso + conteudo notas.", 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TZURoSATResposta r;
        r.codigoSEFAZ = 55; // cleared by the parse
        r.SetRetornoStr(c.texto);
        EXPECT_EQ(r.RetornoStr(), c.texto);
        EXPECT_EQ(r.RetornoLst.size(), c.campos);
        EXPECT_EQ(r.numeroSessao, c.sessao);
        EXPECT_EQ(r.codigoDeRetorno, c.codigo);
        EXPECT_EQ(r.codigoDeErro, c.erro);
        EXPECT_EQ(r.mensagemRetorno, c.mensagem);
        EXPECT_EQ(r.codigoSEFAZ, c.codigoSEFAZ);
        EXPECT_EQ(r.mensagemSEFAZ, c.mensagemSEFAZ);
    }
    TZURoSATResposta r;
    r.SetRetornoStr(venda);
    EXPECT_EQ(r.RetornoLst[4], "");
    EXPECT_EQ(r.RetornoLst[5], "");
    // The document stays at index 6 only because the two empty fields before it were kept.
    EXPECT_EQ(r.RetornoLst[6], "QkFTRTY0");
    // A trailing empty field is a field.
    r.SetRetornoStr("1|06000|0000|m|0||");
    EXPECT_EQ(r.RetornoLst.size(), 7u);
    EXPECT_EQ(r.Campo(6), "");
    // Six bars make seven fields, so index 6 is the last one. Campo answers an index beyond the
    // end with empty text, where indexing RetornoLst directly would be undefined.
    EXPECT_EQ(r.Campo(60), "");
}

// Builds a status reply in either of two lengths. The final list is the 23rd field; leaving it out
// gives 27 fields instead of 28 and moves the four dates and the state one place to the left, so a
// reader must go by the field count.
std::string Status(bool comListaFinal, const std::string& estado)
{
    std::string s =
        "11|10000|Resposta com Sucesso.|0||900004019|IPFIX|10.0.0.5|00:11:22:33:44:55|255.255.255.0|"
        "10.0.0.1|8.8.8.8|8.8.4.4|conectado|medio|2 GB|12 MB|20240305101500|01.00.00|00.08|"
        "CFe35240311222333000181590000123450000011234561|000001|";
    if (comListaFinal)
        s += "000123|";
    return s + "20240305100000|20240304230000|20230101000000|20280101000000|" + estado;
}

TEST(ZURoSATStatus, FillsStatusAndNetworkFromBothForms)
{
    for (bool comListaFinal : {true, false}) {
        SCOPED_TRACE(comListaFinal ? "28 campos" : "27 campos");
        TZURoSATResposta r;
        r.SetRetornoStr(Status(comListaFinal, "BLOQUEIO_SEFAZ"));
        ASSERT_EQ(r.RetornoLst.size(), comListaFinal ? 28u : 27u);
        TZURoSATStatus st;
        // An old value that has to disappear in the 27-field form, where the reply brings no final
        // list.
        st.LISTA_FINAL = "resto";
        TRede rede;
        // The status reply has no field for the SSID, so reading it must leave this setting as the
        // host had it.
        rede.SSID = "fica";
        LerStatusOperacional(r, st, rede);
        EXPECT_EQ(st.NSERIE, "900004019");
        EXPECT_EQ(rede.tipoLan, TTipoLan::lanIPFIX);
        EXPECT_EQ(rede.lanIP, "10.0.0.5");
        EXPECT_EQ(st.LAN_MAC, "00:11:22:33:44:55");
        EXPECT_EQ(rede.lanMask, "255.255.255.0");
        EXPECT_EQ(rede.lanGW, "10.0.0.1");
        EXPECT_EQ(rede.lanDNS1, "8.8.8.8");
        EXPECT_EQ(rede.lanDNS2, "8.8.4.4");
        EXPECT_EQ(rede.SSID, "fica");
        EXPECT_EQ(st.STATUS_LAN, TZURoSATStatusLan::lanCONECTADO);
        // The reply says "medio" in lower case, so the match ignores case.
        EXPECT_EQ(st.NIVEL_BATERIA, TZURoSATNivelBateria::batMEDIO);
        EXPECT_EQ(st.MT_TOTAL, "2 GB");
        EXPECT_EQ(st.MT_USADA, "12 MB");
        // Dates come as fourteen digits, year first: 20240305101500 is 5 March 2024, 10:15:00.
        EXPECT_EQ(st.DH_ATUAL, EncodeDateTime(2024, 3, 5, 10, 15, 0));
        EXPECT_EQ(st.VER_SB, "01.00.00");
        EXPECT_EQ(st.VER_LAYOUT, "00.08");
        EXPECT_EQ(st.ULTIMO_CFe, "CFe35240311222333000181590000123450000011234561");
        EXPECT_EQ(st.LISTA_INICIAL, "000001");
        EXPECT_EQ(st.LISTA_FINAL, comListaFinal ? "000123" : "");
        EXPECT_EQ(st.DH_CFe, EncodeDateTime(2024, 3, 5, 10, 0, 0));
        EXPECT_EQ(st.DH_ULTIMA, EncodeDateTime(2024, 3, 4, 23, 0, 0));
        EXPECT_EQ(st.CERT_EMISSAO, EncodeDateTime(2023, 1, 1));
        EXPECT_EQ(st.CERT_VENCIMENTO, EncodeDateTime(2028, 1, 1));
        EXPECT_EQ(st.ESTADO_OPERACAO, TZURoSATEstadoOperacao::opBLOQUEIO_SEFAZ);
    }
}

TEST(ZURoSATStatus, OperationStateByOrdinalOrTextAndShortReplies)
{
    // The state may come as a number or as text. "2" and "4" select by ordinal; "7" is outside the
    // enumeration and "99999999999" does not fit a 32-bit int, and both fall back to
    // opDESBLOQUEADO, as does an unknown word. Text is matched without regard to case.
    const std::vector<std::pair<std::string, TZURoSATEstadoOperacao>> casos = {
        {"2", TZURoSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE},
        {"4", TZURoSATEstadoOperacao::opBLOQUEIO_DESATIVACAO},
        {"7", TZURoSATEstadoOperacao::opDESBLOQUEADO},
        {"99999999999", TZURoSATEstadoOperacao::opDESBLOQUEADO},
        {"bloqueio_autonomo", TZURoSATEstadoOperacao::opBLOQUEIO_AUTONOMO},
        {"OUTRO", TZURoSATEstadoOperacao::opDESBLOQUEADO},
    };
    for (const auto& [texto, esperado] : casos) {
        SCOPED_TRACE(texto);
        TZURoSATResposta r;
        r.SetRetornoStr(Status(true, texto));
        TZURoSATStatus st;
        TRede rede;
        LerStatusOperacional(r, st, rede);
        EXPECT_EQ(st.ESTADO_OPERACAO, esperado);
    }

    // Twelve fields: what is there is read, the rest stays cleared, nothing raises.
    TZURoSATResposta r;
    // The last of the twelve fields, index 11, is the first DNS server; the reply ends just before
    // the second one.
    r.SetRetornoStr("11|10000|ok|0||900004019|DHCP|10.0.0.5|MAC|255.0.0.0|10.0.0.1|8.8.8.8");
    TZURoSATStatus st;
    st.VER_LAYOUT = "00.07";
    st.NIVEL_BATERIA = TZURoSATNivelBateria::batBAIXO;
    TRede rede;
    // Unlike the SSID, this setting has a place in the reply, so a reply too short to bring it
    // clears the old address.
    rede.lanDNS2 = "1.1.1.1";
    LerStatusOperacional(r, st, rede);
    EXPECT_EQ(st.NSERIE, "900004019");
    EXPECT_EQ(rede.lanDNS1, "8.8.8.8");
    EXPECT_EQ(rede.lanDNS2, "");
    EXPECT_EQ(st.VER_LAYOUT, "");
    EXPECT_EQ(st.STATUS_LAN, TZURoSATStatusLan::lanCONECTADO);
    // The low battery level set above must not survive: with the field missing, the level goes
    // back to batALTO.
    EXPECT_EQ(st.NIVEL_BATERIA, TZURoSATNivelBateria::batALTO);
    EXPECT_EQ(st.DH_ATUAL, 0);
    EXPECT_EQ(st.ESTADO_OPERACAO, TZURoSATEstadoOperacao::opDESBLOQUEADO);
}

TEST(ZURoSATStatus, EnumerationTexts)
{
    bool ok = true;
    EXPECT_EQ(TZURoSATStatus::StrToStatusLan(ok, "conectado"), TZURoSATStatusLan::lanCONECTADO);
    // Empty text counts as not connected and is no error: ok is still true after it.
    EXPECT_EQ(TZURoSATStatus::StrToStatusLan(ok, ""), TZURoSATStatusLan::lanNAO_CONECTADO);
    EXPECT_EQ(TZURoSATStatus::StrToStatusLan(ok, "NAO_CONECTADO"), TZURoSATStatusLan::lanNAO_CONECTADO);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TZURoSATStatus::StrToNivelBateria(ok, "Baixo"), TZURoSATNivelBateria::batBAIXO);
    EXPECT_TRUE(ok);
    // An unknown level still returns a usable value, batALTO; only ok turning false tells the
    // caller that the text was not recognised.
    EXPECT_EQ(TZURoSATStatus::StrToNivelBateria(ok, "vazia"), TZURoSATNivelBateria::batALTO);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TZURoSATStatus::StatusLanToStr(TZURoSATStatusLan::lanNAO_CONECTADO), "NAO_CONECTADO");
    EXPECT_EQ(TZURoSATStatus::NivelBateriaToStr(TZURoSATNivelBateria::batMEDIO), "MEDIO");
    EXPECT_EQ(TZURoSATStatus::EstadoOperacaoToStr(TZURoSATEstadoOperacao::opBLOQUEIO_DESATIVACAO),
              "BLOQUEIO_DESATIVACAO");
    // A value outside the enumeration gives empty text and does not raise.
    EXPECT_EQ(TZURoSATStatus::EstadoOperacaoToStr(static_cast<TZURoSATEstadoOperacao>(9)), "");
}

TEST(MensagemRetornoSAT, ExactTexts)
{
    // The texts are compared exactly, trailing blanks and typographic quotes included. Codes
    // ending in 098 share one text, except 4098, which also asks for a new attempt; 4097, 6011 and
    // 0 have no text and give an empty string.
    const std::vector<std::pair<int, std::string>> casos = {
        {6098, "SAT em processamento."},
        {18098, "SAT em processamento."},
        {4098, "SAT em processamento. Tente novamente."},
        {6011, ""},
        {4097, ""},
        {0, ""},
        {9099, "Erro desconhecido Informar o "},
        {11000, "Emitido com sucesso Retorna o conteúdo do CF-ao AC."},
        {5000, "Certificado transmitido com Sucesso "},
        {6001, "Código de ativação inválido."},
        {17003, "SAT bloqueado pela SEFAZ"},
        {13004, "CNPJ da Software House + CNPJ do emitente assinado no campo “signAC” difere do informado no "
                "campo “CNPJvalue” Corrigir dados"},
    };
    for (const auto& [codigo, texto] : casos)
        EXPECT_EQ(MensagemRetornoSAT(codigo), texto) << codigo;
}

} // namespace
