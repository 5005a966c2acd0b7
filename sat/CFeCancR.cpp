/*
 * Reads a cancellation's XML through the position reader into a working copy and hands the copy
 * over in one move at the end. Each rExtrai call selects the group that the following rCampo and
 * rAtributo calls read from, so the order of the calls decides where a tag is looked up. The
 * reader's Arquivo must hold the text before LerXml is called.
 */
#include "CFeCancR.h"

#include "CFeCanc.h"
#include "ZURoException.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"

TCFeCancR::TCFeCancR(cfecanc::TCFeCanc& AOwner) : CFeCanc(AOwner) {}

bool TCFeCancR::LerXml()
{
    using namespace cfecanc;
    using K = TfisTipoCampo;
    TLeitor& L = Leitor;
    auto texto = [&](std::string_view tag) { return L.rCampo(K::tcStr, tag).TextRef(); };
    auto inteiro = [&](std::string_view tag) {
        return static_cast<int>(L.rCampo(K::tcInt, tag).AsInteger());
    };
    auto data = [&](std::string_view tag) { return L.rCampo(K::tcDatCFe, tag).AsDateTime(); };
    auto hora = [&](std::string_view tag) { return L.rCampo(K::tcHorCFe, tag).AsDateTime(); };

    // A document cut short is refused, not read as far as it goes.
    for (const char* grupo : {"infCFe", "CFeCanc"})
        if (AbertoSemFechar(L, grupo))
            throw EZURoException("XML incompleto: falta </" + std::string(grupo) + ">");

    TCFeCanc novo(CFeCanc);
    novo.Clear();

    if (!L.rExtrai(1, "infCFe").empty()) {
        TInfCFe& inf = novo.infCFe;
        // Upper-casing first lets one replacement drop the prefix in whatever case it was written:
        // "CFe3524" becomes "CFE3524" and then "3524".
        inf.ID = FastReplace(UpperAscii(L.rAtributo("Id")), "CFE", "");
        inf.versao = TextToFloatOrDefault(L.rAtributo("versao"), 0);
        inf.chCanc = L.rAtributo("chCanc");
        inf.SetdEmi(data("dEmi"));
        inf.SethEmi(hora("hEmi"));
    }

    if (!L.rExtrai(1, "ide").empty()) {
        Tide& ide = novo.ide;
        ide.cUF = inteiro("cUF");
        ide.cNF = inteiro("cNF");
        ide.modelo = inteiro("mod");
        ide.nserieSAT = inteiro("nserieSAT");
        ide.nCFe = inteiro("nCFe");
        ide.SetdEmi(data("dEmi"));
        ide.SethEmi(hora("hEmi"));
        ide.cDV = inteiro("cDV");
        ide.CNPJ = L.rCampo(K::tcEsp, "CNPJ").AsText();
        ide.signAC = texto("signAC");
        ide.assinaturaQRCODE = texto("assinaturaQRCODE");
        ide.numeroCaixa = inteiro("numeroCaixa");
    }

    if (!L.rExtrai(1, "emit").empty()) {
        TEmit& emit = novo.Emit;
        emit.CNPJ = L.rCampoCNPJCPF();
        emit.xNome = texto("xNome");
        emit.xFant = texto("xFant");
        emit.IE = texto("IE");
        emit.IM = texto("IM");
        // Selecting the address narrows the reader to it, so the issuer's own fields are read
        // before this step.
        if (!L.rExtrai(2, "enderEmit").empty()) {
            TenderEmit& ender = emit.EnderEmit;
            ender.xLgr = texto("xLgr");
            ender.nro = texto("nro");
            ender.xCpl = texto("xCpl");
            ender.xBairro = texto("xBairro");
            ender.xMun = texto("xMun");
            ender.CEP = inteiro("CEP");
        }
    }

    if (!L.rExtrai(1, "dest").empty())
        novo.Dest.CNPJCPF = L.rCampoCNPJCPF();
    if (!L.rExtrai(1, "total").empty())
        novo.Total.vCFe = Money::FromReadDouble(L.rCampo(K::tcDe2, "vCFe").AsFloat(), "vCFe");
    if (!L.rExtrai(1, "infAdic").empty()) {
        // Occurrences count from 1 and the first missing one ends the loop: two observations are
        // read with i = 1 and 2, and i = 3 stops.
        for (int i = 1; !L.rExtrai(2, "obsFisco", {}, i).empty(); ++i) {
            TobsFiscoCollectionItem& obs = novo.InfAdic.obsFisco.New();
            obs.xCampo = L.rAtributo("xCampo");
            obs.xTexto = texto("xTexto");
        }
    }

    // The whole text becomes the group again; otherwise the signature's tags would be sought in
    // the group selected last.
    L.SetGrupo(L.Arquivo());
    novo.signature.URI = L.rAtributo("Reference URI=");
    novo.signature.DigestValue = texto("DigestValue");
    novo.signature.SignatureValue = texto("SignatureValue");
    novo.signature.X509Certificate = texto("X509Certificate");

    // Reached only when nothing above raised. The member is a reference, so this assigns to the
    // owner's document.
    CFeCanc = std::move(novo);
    return true;
}
