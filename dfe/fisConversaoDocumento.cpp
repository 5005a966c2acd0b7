/*
 * Ties the document enumerations to their code texts and generates the public conversions from
 * those tables. Each table is a constant of the unnamed namespace, and the macro lines after it
 * turn a table into a writer and a reader, or into a reader alone. Row order is behaviour here:
 * the first row is the answer for an unknown code, and the last matching row wins in both
 * directions. TSchemaDFe goes another way, through a lookup by name that raises instead of falling
 * back.
 */
#include "fisConversaoDocumento.h"

#include "fisCodeTableDef.h"

namespace
{

// Unless a comment says otherwise, the rows follow the declaration order, so an unknown code reads
// as the value of ordinal 0.

FIS_CODE_TABLE(kTipoAmbiente, TfisTipoAmbiente, R{taProducao, "1"}, R{taHomologacao, "2"});

// Codes start at 1, so the 0 that AccessKeyEmissionType gives for model 59 has no row and reads as
// teNormal with found false.
FIS_CODE_TABLE(kTipoEmissao, TfisTipoEmissao, R{teNormal, "1"}, R{teContingencia, "2"}, R{teSCAN, "3"},
               R{teDPEC, "4"}, R{teFSDA, "5"}, R{teSVCAN, "6"}, R{teSVCRS, "7"}, R{teSVCSP, "8"},
               R{teOffLine, "9"});

// An unknown code and a real "0" both give tiSemGeracao; only found tells them apart.
FIS_CODE_TABLE(kTipoImpressao, TfisTipoImpressao, R{tiSemGeracao, "0"}, R{tiRetrato, "1"}, R{tiPaisagem, "2"},
               R{tiSimplificado, "3"}, R{tiNFCe, "4"}, R{tiMsgEletronica, "5"});

FIS_CODE_TABLE(kProcessoEmissao, TfisProcessoEmissao, R{peAplicativoContribuinte, "0"}, R{peAvulsaFisco, "1"},
               R{peAvulsaContribuinte, "2"}, R{peContribuinteAplicativoFisco, "3"});

// The empty code has its own row at the end, so an empty text reads as ipNenhum and is found. An
// unknown code such as "7" gives ipVista instead, not ipNenhum.
FIS_CODE_TABLE(kIndicadorPagamento, TfisIndicadorPagamento, R{ipVista, "0"}, R{ipPrazo, "1"},
               R{ipOutras, "2"}, R{ipNenhum, ""});

FIS_CODE_TABLE(kTipoNFe, TfisTipoNFe, R{tnEntrada, "0"}, R{tnSaida, "1"});

FIS_CODE_TABLE(kDestinoOperacao, TfisDestinoOperacao, R{doInterna, "1"}, R{doInterestadual, "2"},
               R{doExterior, "3"});

FIS_CODE_TABLE(kConsumidorFinal, TfisConsumidorFinal, R{cfNao, "0"}, R{cfConsumidorFinal, "1"});

// The codes jump from 5 to 9, so a code cannot be worked out from the ordinal; "6" reads as pcNao
// with found false.
FIS_CODE_TABLE(kPresencaComprador, TfisPresencaComprador, R{pcNao, "0"}, R{pcPresencial, "1"},
               R{pcInternet, "2"}, R{pcTeleatendimento, "3"}, R{pcEntregaDomicilio, "4"},
               R{pcPresencialForaEstabelecimento, "5"}, R{pcOutros, "9"});

FIS_CODE_TABLE(kindIEDest, TfisindIEDest, R{inContribuinte, "1"}, R{inIsento, "2"},
               R{inNaoContribuinte, "9"});

// The empty code reads as the normal regime; "3" is the one written for it (the last row).
FIS_CODE_TABLE(kCRT, TfisCRT, R{crtRegimeNormal, ""}, R{crtSimplesNacional, "1"},
               R{crtSimplesExcessoReceita, "2"}, R{crtRegimeNormal, "3"});

// "0" and "3" both read as the normal regime, which writes "3"; unknown codes read as the normal regime.
FIS_CODE_TABLE(kRegTrib, TfisRegTrib, R{RTRegimeNormal, "0"}, R{RTSimplesNacional, "1"},
               R{RTRegimeNormal, "3"});

// Rows in code order, so an unknown code reads as itNaoSomaTotalNFe.
FIS_CODE_TABLE(kIndicadorTotal, TfisIndicadorTotal, R{itNaoSomaTotalNFe, "0"}, R{itSomaTotalNFe, "1"});

// Case is ignored only on reading: "2b" reads as ECFModRef2B, which is written back as "2B".
FIS_CODE_TABLE(kECFModRef, TfisECFModRef, R{ECFModRefVazio, ""}, R{ECFModRef2B, "2B"}, R{ECFModRef2C, "2C"},
               R{ECFModRef2D, "2D"});

FIS_CODE_TABLE(kTipoIntermedio, TfisTipoIntermedio, R{tiContaPropria, "1"}, R{tiContaOrdem, "2"},
               R{tiEncomenda, "3"});

// Codes carry no leading zero and are compared as whole texts, so "01" matches no row and falls
// back to tvMaritima with found false.
FIS_CODE_TABLE(kTipoViaTransp, TfisTipoViaTransp, R{tvMaritima, "1"}, R{tvFluvial, "2"}, R{tvLacustre, "3"},
               R{tvAerea, "4"}, R{tvPostal, "5"}, R{tvFerroviaria, "6"}, R{tvRodoviaria, "7"},
               R{tvConduto, "8"}, R{tvMeiosProprios, "9"}, R{tvEntradaSaidaFicta, "10"}, R{tvCourier, "11"},
               R{tvEmMaos, "12"}, R{tvPorReboque, "13"});

FIS_CODE_TABLE(kindRegra, TfisindRegra, R{irArredondamento, "A"}, R{irTruncamento, "T"});

// The empty code is the first row, so an absent and an unknown code both read as tiNaoInformado,
// which is written as the empty text.
FIS_CODE_TABLE(ktpIntegra, TtpIntegra, R{tiNaoInformado, ""}, R{tiPagIntegrado, "1"},
               R{tiPagNaoIntegrado, "2"});

// The third column feeds TfisIndicadorProcessoToDescription; the code conversions ignore it.
FIS_CODE_TABLE(kIndicadorProcesso, TfisIndicadorProcesso, R{ipSEFAZ, "0", "SEFAZ"},
               R{ipJusticaFederal, "1", "JUSTIÇA FEDERAL"}, R{ipJusticaEstadual, "2", "JUSTIÇA ESTADUAL"},
               R{ipSecexRFB, "3", "SECEX / RFB"}, R{ipOutros, "9", "OUTROS"});

FIS_CODE_TABLE(kTipoAutor, TfisTipoAutor, R{taEmpresaEmitente, "1"}, R{taEmpresaDestinataria, "2"},
               R{taEmpresa, "3"}, R{taFisco, "5"}, R{taRFB, "6"}, R{taOutros, "9"});

FIS_CODE_TABLE(kIndOperacao, TfisIndOperacao, R{ioConsultaCSC, "1"}, R{ioNovoCSC, "2"}, R{ioRevogaCSC, "3"});

// An unknown status reads as snAutorizado, so a caller must look at found before it treats a
// document as authorised.
FIS_CODE_TABLE(kSituacaoDFe, TSituacaoDFe, R{snAutorizado, "1"}, R{snDenegado, "2"}, R{snCancelado, "3"},
               R{snEncerrado, "4"});

// These codes are two characters wide: "1" does not match "01" and gives mdRodoviario only as the
// fallback.
FIS_CODE_TABLE(kModal, TpcteModal, R{mdRodoviario, "01"}, R{mdAereo, "02"}, R{mdAquaviario, "03"},
               R{mdFerroviario, "04"}, R{mdDutoviario, "05"}, R{mdMultimodal, "06"});

// The value names, matched by SchemaNameToTSchemaDFe.
FIS_CODE_TABLE(kSchemaDFe, TSchemaDFe, R{schresNFe, "schresNFe"}, R{schresEvento, "schresEvento"},
               R{schprocNFe, "schprocNFe"}, R{schprocEventoNFe, "schprocEventoNFe"},
               R{schresCTe, "schresCTe"}, R{schprocCTe, "schprocCTe"}, R{schprocCTeOS, "schprocCTeOS"},
               R{schprocEventoCTe, "schprocEventoCTe"}, R{schresMDFe, "schresMDFe"},
               R{schprocMDFe, "schprocMDFe"}, R{schprocEventoMDFe, "schprocEventoMDFe"},
               R{schresBPe, "schresBPe"}, R{schprocBPe, "schprocBPe"},
               R{schprocEventoBPe, "schprocEventoBPe"}, R{schprocGTVe, "schprocGTVe"});

} // namespace

// Each line defines two functions, here TfisTipoAmbienteToCode and CodeToTfisTipoAmbiente. A new
// enumeration needs its table above and a line here.
FIS_CODE_PAIR(TfisTipoAmbiente, kTipoAmbiente)
FIS_CODE_PAIR(TfisTipoEmissao, kTipoEmissao)
FIS_CODE_PAIR(TfisTipoImpressao, kTipoImpressao)
FIS_CODE_PAIR(TfisProcessoEmissao, kProcessoEmissao)
FIS_CODE_PAIR(TfisIndicadorPagamento, kIndicadorPagamento)
FIS_CODE_PAIR(TfisTipoNFe, kTipoNFe)
FIS_CODE_PAIR(TfisDestinoOperacao, kDestinoOperacao)
FIS_CODE_PAIR(TfisConsumidorFinal, kConsumidorFinal)
FIS_CODE_PAIR(TfisPresencaComprador, kPresencaComprador)
FIS_CODE_PAIR(TfisindIEDest, kindIEDest)
FIS_CODE_PAIR(TfisCRT, kCRT)
FIS_CODE_PAIR(TfisRegTrib, kRegTrib)
FIS_CODE_PAIR(TfisIndicadorTotal, kIndicadorTotal)
FIS_CODE_PAIR(TfisECFModRef, kECFModRef)
FIS_CODE_PAIR(TfisTipoIntermedio, kTipoIntermedio)
FIS_CODE_PAIR(TfisTipoViaTransp, kTipoViaTransp)
FIS_CODE_PAIR(TfisindRegra, kindRegra)
FIS_CODE_PAIR(TtpIntegra, ktpIntegra)
FIS_CODE_PAIR(TfisIndicadorProcesso, kIndicadorProcesso)
FIS_CODE_PAIR(TfisTipoAutor, kTipoAutor)
FIS_CODE_PAIR(TfisIndOperacao, kIndOperacao)
FIS_CODE_READER(TSituacaoDFe, kSituacaoDFe)
FIS_CODE_READER(TpcteModal, kModal)

std::string TfisIndicadorProcessoToDescription(TfisIndicadorProcesso value)
{
    return LookupDescriptionByEnum(value, kIndicadorProcesso);
}

// Accepts a schema name with or without the prefix and with a suffix after an underscore:
// "resNFe_v1" is cut to "resNFe", becomes "schresNFe" and gives schresNFe. An empty text becomes
// "sch", matches no row and raises EZURoException.
TSchemaDFe SchemaNameToTSchemaDFe(std::string_view schema)
{
    // Without an underscore find gives npos, and substr then keeps the whole text.
    std::string name(schema.substr(0, schema.find('_')));
    // Only an exact lower-case "sch" counts as present; the value names are then matched ignoring case.
    if (name.compare(0, 3, "sch") != 0)
        name.insert(0, "sch");
    // The exception message quotes the cut and prefixed name, not the text the caller passed.
    return LookupEnumByName(std::string_view(name), kSchemaDFe);
}
