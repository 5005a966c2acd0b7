/*
 * Builds, as plain strings, the XML documents a distribution service hands out and the answer that
 * carries them. The document builders share one namespace and one access key, so summary, full
 * note and events speak of the same note unless ResNFe is given another key. Resposta takes such
 * documents paired with schema names, puts an XML declaration before each, compresses it through
 * Comprimir, encodes it in Base64 and wraps it in a docZip. Arguments are spliced in as they come,
 * so callers pass well-formed, already escaped text.
 */
#pragma once
// Test support: small distributed documents (summary, event summary, full
// note, processed event), their compression and a distribution answer.

#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "Base64.h"

namespace distdocs
{

inline const std::string kNS = "http://www.portalfiscal.inf.br/nfe";
// A note of 11.222.333/0001-81 to 05.570.714/0001-59.
inline const std::string kChave = "35240111222333000181550010000001231123456705";

// doc is a complete element, not a bare number, so a caller can put a CPF element in place of the
// CNPJ. Passing another chave changes only chNFe; the issuer, the dates and the protocol stay as
// they are.
inline std::string ResNFe(const std::string& chave = kChave,
                          const std::string& doc = "<CNPJ>11222333000181</CNPJ>",
                          const std::string& xNome = "EMPRESA TESTE LTDA", const std::string& cSit = "1")
{
    return "<resNFe xmlns=\"" + kNS + "\" versao=\"1.01\"><chNFe>" + chave + "</chNFe>" + doc + "<xNome>" +
           xNome +
           "</xNome><IE>111111111119</IE><dhEmi>2024-01-15T10:30:00-03:00</dhEmi><tpNF>1</tpNF>"
           "<vNF>150.75</vNF><digVal>EfatjsUqKYSrqv18O1FlA3hcIHI=</digVal>"
           "<dhRecbto>2024-01-15T10:31:00-03:00</dhRecbto><nProt>135240000000001</nProt><cSitNFe>" +
           cSit + "</cSitNFe></resNFe>";
}

// seq changes nSeqEvento alone, so two calls with different values give two events of the same
// note that share type and protocol number.
inline std::string ResEvento(const std::string& seq = "1")
{
    return "<resEvento xmlns=\"" + kNS +
           "\" versao=\"1.01\"><cOrgao>35</cOrgao><CNPJ>11222333000181</CNPJ>"
           "<chNFe>" +
           kChave +
           "</chNFe><dhEvento>2024-01-16T09:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
           "<nSeqEvento>" +
           seq +
           "</nSeqEvento><xEvento>Cancelamento</xEvento>"
           "<dhRecbto>2024-01-16T09:00:05-03:00</dhRecbto><nProt>135240000000002</nProt></resEvento>";
}

// ide holds either dhEmi or (layout 2.00) dEmi.
inline std::string NfeProc(const std::string& ide = "<dhEmi>2024-01-15T10:30:00-03:00</dhEmi>",
                           const std::string& cStatProt = "100", const std::string& versao = "4.00",
                           const std::string& xNome = "EMPRESA TESTE LTDA")
{
    // versao is written in three places, on nfeProc, infNFe and protNFe, which keeps them in step.
    // cStatProt replaces only the code: the xMotivo beside it stays the authorisation text even
    // for another status.
    return "<nfeProc xmlns=\"" + kNS + "\" versao=\"" + versao + "\"><NFe xmlns=\"" + kNS +
           "\"><infNFe versao=\"" + versao + "\" Id=\"NFe" + kChave + "\"><ide><cUF>35</cUF><mod>55</mod>" +
           ide + "<tpNF>1</tpNF></ide><emit><CNPJ>11222333000181</CNPJ><xNome>" + xNome +
           "</xNome><IE>111111111119</IE></emit><dest><CNPJ>05570714000159</CNPJ><xNome>ATACADO</xNome></"
           "dest>"
           "<total><ICMSTot><vNF>150.75</vNF></ICMSTot></total></infNFe></NFe><protNFe versao=\"" +
           versao + "\"><infProt><tpAmb>2</tpAmb><chNFe>" + kChave +
           "</chNFe><dhRecbto>2024-01-15T10:31:00-03:00</dhRecbto><nProt>135240000000001</nProt>"
           "<digVal>EfatjsUqKYSrqv18O1FlA3hcIHI=</digVal><cStat>" +
           cStatProt + "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

// detExtra lands after xJust as the last content of detEvento; the default adds nothing. The Id is
// ID, the event type 110111, the 44-digit key and the sequence 01, so it has to change along with
// nSeqEvento if that is ever varied.
inline std::string ProcEventoNFe(const std::string& detExtra = {})
{
    return "<procEventoNFe xmlns=\"" + kNS +
           "\" versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" + kChave +
           "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
           "</chNFe><dhEvento>2024-01-16T09:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
           "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
           "<descEvento>Cancelamento</descEvento><nProt>135240000000001</nProt>"
           "<xJust>Erro de digita&#231;&#227;o no pedido</xJust>" +
           detExtra +
           "</detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento Id=\"ID135240000000002\">"
           "<tpAmb>2</tpAmb><verAplic>SP_EVENTOS</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
           "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
           kChave +
           "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento "
           "registrado</xEvento><nSeqEvento>1</nSeqEvento>"
           "<CNPJDest>05570714000159</CNPJDest><dhRegEvento>2024-01-16T09:00:05-03:00</dhRegEvento>"
           "<nProt>135240000000002</nProt></infEvento></retEvento></procEventoNFe>";
}

// windowBits 31 gzip, 15 zlib.
inline std::string Comprimir(const std::string& dados, int windowBits = 31)
{
    // The zeroed structure matters: zlib reads zalloc, zfree and opaque during initialisation, and
    // null there selects its own allocator.
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size for the settings just initialised, so it must come
    // after deflateInit2. With that much room a single deflate call with Z_FINISH can complete the
    // stream.
    std::string saida(deflateBound(&zs, dados.size()), '\0');
    // next_in is declared without const in zlib's default build, though deflate only reads through
    // it.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    // avail_in is an unsigned int, so the input size has to fit in one.
    zs.avail_in = static_cast<uInt>(dados.size());
    zs.next_out = reinterpret_cast<Bytef*>(saida.data());
    zs.avail_out = static_cast<uInt>(saida.size());
    deflate(&zs, Z_FINISH);
    // Cuts the worst-case buffer down to the bytes really produced; the leftover zeros would
    // otherwise be encoded as part of the document.
    saida.resize(zs.total_out);
    deflateEnd(&zs);
    return saida;
}

// (schema, document) pairs, each as a gzip docZip with NSUs from 1.
inline std::string Resposta(int cStat, const std::vector<std::pair<std::string, std::string>>& docs,
                            const std::string& ultNSU = "000000000000003",
                            const std::string& maxNSU = "000000000000003")
{
    // cStat, ultNSU and maxNSU are taken as given and not worked out from docs, while xMotivo
    // stays the same for every status. A test that pages through answers has to pass matching
    // numbers itself.
    std::string r = "<retDistDFeInt xmlns=\"" + kNS +
                    "\" versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>1.4.0</verAplic>"
                    "<cStat>" +
                    std::to_string(cStat) +
                    "</cStat><xMotivo>Documento localizado</xMotivo>"
                    "<dhResp>2024-01-17T08:00:00-03:00</dhResp><ultNSU>" +
                    ultNSU + "</ultNSU><maxNSU>" + maxNSU + "</maxNSU>";
    // With no documents the loteDistDFeInt element is left out altogether, not written empty.
    if (!docs.empty()) {
        r += "<loteDistDFeInt>";
        // Fourteen fixed zeros plus this number make the 15-digit NSU, 000000000000001 for the
        // first document, so the padding suits lists of up to nine.
        int nsu = 1;
        for (const auto& [schema, doc] : docs)
            r += "<docZip NSU=\"00000000000000" + std::to_string(nsu++) + "\" schema=\"" + schema + "\">" +
                 EncodeBase64Bytes(Comprimir("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doc)) +
                 "</docZip>";
        r += "</loteDistDFeInt>";
    }
    return r + "</retDistDFeInt>";
}

} // namespace distdocs
