/*
 * Builds the cancellation's XML in a text generator, in the order the elements stand in the
 * document. One flag picks between the application's short form and the complete one: both open
 * and close the same main groups, and the flag decides which fields go between them. Content that
 * fails a check adds an alert while the text goes on being written, and the result is read off the
 * alert list at the end. When the signature is written, the document itself is changed too,
 * because the signature's URI and its own generator are set on the way.
 */
#include "CFeCancW.h"

#include <cmath>

#include "CFeCanc.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisUF.h"
#include "fisXmlTexto.h"

namespace
{
using K = TfisTipoCampo;
}

TCFeCancW::TCFeCancW(cfecanc::TCFeCanc& AOwner) : CFeCanc(AOwner)
{
    Gerador.FIgnorarTagNivel = "|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|";
}

// An ID of "CFe3524" gives "3524-can-cfe.xml"; one without digits gives just "-can-cfe.xml".
std::string TCFeCancW::ObterNomeArquivo() const
{
    return KeepDigits(CFeCanc.infCFe.ID) + "-can-cfe.xml";
}

bool TCFeCancW::GerarXml(bool ApenasTagsAplicacao)
{
    using namespace cfecanc;
    const bool completo = !ApenasTagsAplicacao;
    // The version in hundredths, so that layouts are compared as whole numbers: 0.07 becomes 7.
    // Rounding matters because a product slightly below the whole number would otherwise be cut to
    // the one before it.
    const int versao = static_cast<int>(std::llround(CFeCanc.infCFe.versao * 100));
    // Both texts are emptied so that a second call does not append to the first one's output.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ArquivoFormatoTXT.clear();

    Gerador.wTexto(kUTF8XmlDeclaration);
    if (Gerador.Opcoes.IdentarXML)
        Gerador.wTexto("\r\n");
    Gerador.wGrupo("CFeCanc");

    const TInfCFe& inf = CFeCanc.infCFe;
    // The attributes travel inside the group name given to wGrupo, so their values are escaped
    // here, one by one. The application's form carries only chCanc; the complete one puts versao,
    // with two decimals, and Id before it.
    std::string infCFe = "infCFe ";
    if (completo)
        infCFe +=
            "versao=\"" + FloatToTextWithSeparator(inf.versao, '.', "0.00") + "\"  Id=\"" + EscapeXmlChars(inf.ID) + "\"  ";
    infCFe += "chCanc=\"" + EscapeXmlChars(inf.chCanc) + "\"";
    Gerador.wGrupo(infCFe);
    if (completo) {
        Gerador.wCampo(K::tcDatCFe, "A07", "dEmi", 10, 10, 0, TfisDataHora{inf.dEmi()}, "Data de emissão");
        Gerador.wCampo(K::tcHorCFe, "A08", "hEmi", 8, 8, 0, TfisDataHora{inf.hEmi()}, "Hora de emissão");
    }

    const Tide& ide = CFeCanc.ide;
    Gerador.wGrupo("ide", "B01");
    if (completo) {
        Gerador.wCampo(K::tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código do UF (Unidade da Federação)");
        // An unknown state code raises an alert, but the field has already been written with it.
        if (!IsValidUFCode(ide.cUF))
            Gerador.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
        // Filled up to the fixed six characters and passed as text so that the zeros stay: 1234
        // becomes "001234". nCFe below is treated the same way.
        Gerador.wCampo(K::tcStr, "B03", "cNF", 6, 6, 1, ZeroPadNumber(ide.cNF, 6), "Código numérico");
        Gerador.wCampo(K::tcInt, "B04", "mod", 2, 2, 1, ide.modelo, "Modelo");
        Gerador.wCampo(K::tcInt, "B05", "nserieSAT", 9, 9, 1, ide.nserieSAT, "Número de série do SAT");
        Gerador.wCampo(K::tcStr, "B06", "nCFe", 6, 6, 1, ZeroPadNumber(ide.nCFe, 6), "Número do CF-e");
        Gerador.wCampo(K::tcDatCFe, "B07", "dEmi", 10, 10, 1, TfisDataHora{ide.dEmi()}, "Data de emissão");
        Gerador.wCampo(K::tcHorCFe, "B08", "hEmi", 8, 8, 0, TfisDataHora{ide.hEmi()}, "Hora de emissão");
        Gerador.wCampo(K::tcInt, "B09", "cDV", 1, 1, 1, ide.cDV, "Dígito verificador");
    }
    // CNPJ, signAC and numeroCaixa are what both forms have in common inside ide, so they stand
    // outside the test on completo.
    Gerador.wCampoCNPJCPF("B10", "B10", ide.CNPJ, true, true);
    Gerador.wCampo(K::tcStr, "B11", "signAC", 344, 344, 1, ide.signAC, "Assinatura do aplicativo comercial");
    if (completo)
        Gerador.wCampo(K::tcStr, "B12", "assinaturaQRCODE", 441, 441, 1, ide.assinaturaQRCODE,
                       "Assinatura do QR Code");
    Gerador.wCampo(K::tcInt, "B13", "numeroCaixa", 3, 3, 1, ide.numeroCaixa, "Número do caixa");
    Gerador.wGrupo("/ide");

    // The group is opened and closed even when nothing goes inside, so the application's form
    // still has its emit element. The dest and total groups work the same way.
    Gerador.wGrupo("emit", "C01");
    if (completo) {
        const TEmit& emit = CFeCanc.Emit;
        Gerador.wCampoCNPJCPF("C02", "C02", emit.CNPJ, true, true);
        Gerador.wCampo(K::tcStr, "C03", "xNome", 1, 60, 1, emit.xNome, "Razão social");
        Gerador.wCampo(K::tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome fantasia");
        const TenderEmit& ender = emit.EnderEmit;
        Gerador.wGrupo("enderEmit", "C05");
        Gerador.wCampo(K::tcStr, "C06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
        Gerador.wCampo(K::tcStr, "C07", "nro", 1, 60, 1, PadAddressNumber(Opcoes.AjustarTagNro, ender.nro),
                       "Número");
        Gerador.wCampo(K::tcStr, "C08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento");
        Gerador.wCampo(K::tcStr, "C09", "xBairro", 2, 60, 1, ender.xBairro, "Bairro");
        Gerador.wCampo(K::tcStr, "C10", "xMun", 2, 60, 1, ender.xMun, "Município");
        Gerador.wCampo(K::tcInt, "C11", "CEP", 8, 8, 1, ender.CEP, "CEP");
        Gerador.wGrupo("/enderEmit");
        // The registration's digits, filled with blanks to twelve characters.
        std::string ie = KeepDigits(TrimText(emit.IE));
        // The test also keeps 12 - size() from wrapping round, as the size is unsigned.
        // "123.456.789" gives nine digits and three blanks; twelve digits or more stay as they
        // are.
        if (ie.size() < 12)
            ie.append(12 - ie.size(), ' ');
        Gerador.wCampo(K::tcStrOrig, "C12", "IE", 2, 14, 1, ie, "Inscrição estadual", false);
        Gerador.wCampo(K::tcStr, "C13", "IM", 1, 15, 0, emit.IM, "Inscrição municipal");
    }
    Gerador.wGrupo("/emit");

    Gerador.wGrupo("dest", "E01");
    // Below layout 0.07 the application's form names the recipient too: 0.06 gives 6 and writes
    // the field, 0.07 gives 7 and leaves dest empty.
    if (completo || versao < 7)
        Gerador.wCampoCNPJCPF("E02", "E03", CFeCanc.Dest.CNPJCPF, false, true);
    Gerador.wGrupo("/dest");

    Gerador.wGrupo("total", "W01");
    if (completo)
        Gerador.wCampo(K::tcDe2, "W11", "vCFe", 1, 15, 1, CFeCanc.Total.vCFe.ToDouble(),
                       "Valor Total do CF-e");
    Gerador.wGrupo("/total");

    const TobsFiscoCollection& obsFisco = CFeCanc.InfAdic.obsFisco;
    // Without observations there is no infAdic at all. With some, the application's form gets the
    // group but not its content.
    if (obsFisco.Count() > 0) {
        Gerador.wGrupo("infAdic", "Z01");
        if (completo) {
            // Going over ten only raises an alert; the loop below still writes every observation.
            if (obsFisco.Count() > 10)
                Gerador.wAlerta("Z03", "obsFisco", "Observações de interesse do fisco",
                                "Número de ocorrências maior que o máximo permitido - Máximo 10");
            const std::string idObs = versao >= 8 ? "ZA02" : "Z04";
            for (int i = 0; i < obsFisco.Count(); ++i) {
                const TobsFiscoCollectionItem& obs = obsFisco.Items(i);
                // Trimmed first, so that a name made of blanks counts as empty and blanks at the
                // ends do not use up the limit of 20.
                const std::string campo = TrimText(obs.xCampo);
                Gerador.wGrupo("obsFisco xCampo=\"" + EscapeXmlChars(campo) + "\"", idObs);
                if (TextLength(campo) > 20)
                    Gerador.wAlerta(idObs, "xCampo", "Identificação do Campo",
                                    "Tamanho maior que o máximo permitido");
                else if (campo.empty())
                    Gerador.wAlerta(idObs, "xCampo", "Identificação do Campo", "Nenhum valor informado");
                Gerador.wCampo(K::tcStr, "Z05", "xTexto", 1, 60, 1, obs.xTexto, "Texto da observação");
                Gerador.wGrupo("/obsFisco");
            }
        }
        Gerador.wGrupo("/infAdic");
    }
    Gerador.wGrupo("/infCFe");

    if (completo) {
        TSignature& ass = CFeCanc.signature;
        // A signature with just one or two of its three parts is neither assinada nor vazia, so
        // both conditional options leave it out. taSempre writes it whatever it holds, and taNunca
        // does not write it.
        const bool assinada =
            !ass.DigestValue.empty() && !ass.SignatureValue.empty() && !ass.X509Certificate.empty();
        const bool vazia =
            ass.DigestValue.empty() && ass.SignatureValue.empty() && ass.X509Certificate.empty();
        bool gerar = false;
        switch (Opcoes.GerarTagAssinatura) {
        case TfisTagAssinatura::taSempre:
            gerar = true;
            break;
        case TfisTagAssinatura::taNunca:
            break;
        case TfisTagAssinatura::taSomenteSeAssinada:
            gerar = assinada;
            break;
        case TfisTagAssinatura::taSomenteParaNaoAssinada:
            gerar = vazia;
            break;
        }
        if (gerar) {
            // This goes into the caller's document, not into a copy: after the call its signature
            // refers to the digits of the ID.
            ass.URI = KeepDigits(inf.ID);
            // The signature is written by a generator of its own, which needs the same indentation
            // settings and the current level for its lines to fit in under CFeCanc.
            ass.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
            ass.Gerador.Opcoes.TamanhoIdentacao = Gerador.Opcoes.TamanhoIdentacao;
            ass.Gerador.Opcoes.FNivelIdentacao = Gerador.Opcoes.FNivelIdentacao;
            ass.GerarXML();
            // Inserted as finished text after infCFe was closed, so the signature stands beside
            // that group and not inside it.
            Gerador.wTexto(ass.Gerador.ArquivoFormatoXML);
        }
    }
    Gerador.wGrupo("/CFeCanc");
    // False does not mean that nothing was written: the text stays in the generator, next to the
    // alerts that tell what is wrong with it.
    return Gerador.ListaDeAlertas.Count() == 0;
}
