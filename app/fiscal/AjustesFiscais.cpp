/*
 * Turns stored configuration values into one TAjustesFiscais structure and can render that
 * structure as text. Optional fields carry the outcome of checking: a stored number outside its
 * list becomes an empty optional, and the mode that depends on it also gets an error text. The
 * name tables serve both directions, since their sizes bound the numbers accepted on the way in
 * and their entries give the names on the way out. AjustesFiscais fills the structure from its
 * defaults, the configuration record, the raw columns and the terminal's state; DescreverAjustes
 * walks the finished structure through a TTexto collector.
 */
#include "AjustesFiscais.h"

#include <iterator>

#include "Configuracao.h"

namespace
{

// A stored integer: trimmed, all of it a number; nothing otherwise.
std::optional<int> Numero(const QString& texto)
{
    // toInt clears ok for empty text, for trailing characters and for a number beyond int, so " 1
    // " gives 1 while "", "1a" and "1.0" give nothing. Without ok, a failed conversion would look
    // like a stored 0, which is a valid choice in several lists.
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    return ok ? std::optional<int>(valor) : std::nullopt;
}

// The enumerator of that ordinal when the list has it.
template <typename E> std::optional<E> Ordinal(std::optional<int> valor, int quantidade)
{
    // The range test has to come before the cast, because static_cast would accept a number with
    // no enumerator. With quantidade 2, the values 0 and 1 pass, while -1 and 2 give nothing. The
    // enumerators are taken to count from 0 without gaps.
    if (!valor || *valor < 0 || *valor >= quantidade)
        return std::nullopt;
    return static_cast<E>(*valor);
}

// Builds the text for a rejected setting, quoting the stored value so that the user can recognise
// it. The three arguments go into a single arg call, which replaces the markers in one pass: a
// stored value that itself contains "%3" stays as typed.
QString Invalido(const char* descricao, const QString& valor, const char* aceitos)
{
    return QStringLiteral("%1 inválido na configuração: \"%2\". Use %3.")
        .arg(QString::fromUtf8(descricao), valor.trimmed(), QString::fromUtf8(aceitos));
}

// Delphi's colour values are $BBGGRR: $00FFFF is yellow, $FFFFFF white.
const QColor kBranco(0xFF, 0xFF, 0xFF);
// QColor takes red first, so the bytes of $00FFFF are given here in reverse: red FF, green FF,
// blue 00.
const QColor kAmarelo(0xFF, 0xFF, 0x00);

// --- names for the description -------------------------------------------------------

template <typename E, std::size_t N> QString Nome(E valor, const char* const (&nomes)[N])
{
    // A value past the end of its table is written as its number instead of reading outside the
    // array, so an enumerator added without a name still shows up in the description.
    const auto i = static_cast<std::size_t>(valor);
    return i < N ? QString::fromLatin1(nomes[i]) : QString::number(i);
}

// In these tables the position is the enumerator's value, so the order must follow the
// enumeration. The sizes of kAmbientes, kVersoesQR, kModelosSAT, kRegimesISSQN and kRateios are
// also the limits AjustesFiscais passes to Ordinal: dropping an entry there makes a stored value
// invalid, and a new enumerator is refused until it has its name.
const char* const kAmbientes[] = {"taProducao", "taHomologacao"};
const char* const kEmissoes[] = {"teNormal", "teContingencia", "teSCAN",  "teDPEC",   "teFSDA",
                                 "teSVCAN",  "teSVCRS",        "teSVCSP", "teOffLine"};
const char* const kImpressoes[] = {"tiSemGeracao",   "tiRetrato", "tiPaisagem",
                                   "tiSimplificado", "tiNFCe",    "tiMsgEletronica"};
const char* const kModelosDF[] = {"moNFe", "moNFCe"};
const char* const kVersoesDF[] = {"ve200", "ve300", "ve310", "ve400"};
const char* const kVersoesQR[] = {"veqr000", "veqr100", "veqr200"};
const char* const kSSLLibs[] = {"libNone",     "libOpenSSL", "libCapicom", "libCapicomPlatformSoap",
                                "libWinCrypt", "libCustom"};
const char* const kCryptLibs[] = {"cryNone", "cryOpenSSL", "cryCapicom", "cryWinCrypt"};
const char* const kHttpLibs[] = {"httpNone", "httpWinINet", "httpWinHttp", "httpOpenSSL", "httpIndy"};
const char* const kXmlSignLibs[] = {"xsNone", "xsXmlSec", "xsMsXml", "xsMsXmlCapicom", "xsLibXml2"};
const char* const kTiposSSL[] = {"LT_all",     "LT_SSLv2",   "LT_SSLv3",   "LT_TLSv1",
                                 "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2"};
const char* const kModelosSAT[] = {"satNenhum", "satDinamico_cdecl", "satDinamico_stdcall",
                                   "mfe_Integrador_XML"};
const char* const kRegimes[] = {"RTSimplesNacional", "RTRegimeNormal"};
const char* const kRegimesISSQN[] = {"RTISSMicroempresaMunicipal",
                                     "RTISSEstimativa",
                                     "RTISSSociedadeProfissionais",
                                     "RTISSCooperativa",
                                     "RTISSMEI",
                                     "RTISSMEEPP",
                                     "RTISSNenhum"};
const char* const kRateios[] = {"irSim", "irNao"};

// The replacement text is chosen by the caller, so an empty optional can read as a rejected value
// or as a setting left alone. It is decoded as UTF-8 because texts such as "(inválido)" carry
// accents.
template <typename E, std::size_t N>
QString NomeOuNada(const std::optional<E>& valor, const char* const (&nomes)[N], const char* nada)
{
    return valor ? Nome(*valor, nomes) : QString::fromUtf8(nada);
}

QString Booleano(bool valor)
{
    return valor ? QStringLiteral("true") : QStringLiteral("false");
}

// Tells only whether a secret is filled in, so neither its content nor its length reaches the
// text. The value is not trimmed: one made of spaces counts as "(informada)".
QString Segredo(const QString& valor)
{
    return valor.isEmpty() ? QStringLiteral("(vazia)") : QStringLiteral("(informada)");
}

// "$BBGGRR (nome)", as the window's design stores colours.
QString Cor(const QColor& cor)
{
    // Blue is written first and red last, each padded to two hex digits so that the bytes keep
    // their places. kAmarelo has blue 00, green FF and red FF, which gives "$00FFFF (amarelo)".
    // The name is appended after toUpper and so stays in lower case.
    const QString delphi = QStringLiteral("$%1%2%3")
                               .arg(cor.blue(), 2, 16, QLatin1Char('0'))
                               .arg(cor.green(), 2, 16, QLatin1Char('0'))
                               .arg(cor.red(), 2, 16, QLatin1Char('0'))
                               .toUpper();
    const QString nome = cor == kAmarelo  ? QStringLiteral(" (amarelo)")
                         : cor == kBranco ? QStringLiteral(" (branco)")
                                          : QString();
    return delphi + nome;
}

// Collects the description line by line. The overloads turn their value into a QString and hand it
// to the first one, which alone fixes the "chave = valor" form.
class TTexto
{
  public:
    void operator()(const char* chave, const QString& valor)
    {
        FLinhas << QString::fromLatin1(chave) + QStringLiteral(" = ") + valor;
    }
    void operator()(const char* chave, bool valor) { (*this)(chave, Booleano(valor)); }
    void operator()(const char* chave, int valor) { (*this)(chave, QString::number(valor)); }
    // Two fixed decimals, so 0.07 is written "0.07"; a value needing a third decimal would be
    // rounded in the text.
    void operator()(const char* chave, double valor) { (*this)(chave, QString::number(valor, 'f', 2)); }
    // This overload is needed for string literals: without it the built-in conversion from pointer
    // to bool would win over the one to QString, and the line would read "true".
    void operator()(const char* chave, const char* valor) { (*this)(chave, QString::fromUtf8(valor)); }
    // The last line also ends in a line break, which join alone would not add.
    QString Texto() const { return FLinhas.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

  private:
    QStringList FLinhas;
};

} // namespace

// Fills each part whatever the kind of terminal; Configurar, Vincular and the two Erro texts are
// what depend on the fiscal mode. An invalid NFE_AMBIENTE outside both modes therefore leaves
// Ambiente empty with no error text, and a caller has to test the optional before reading it.
// Projeto keeps its defaults.
TAjustesFiscais AjustesFiscais(const TRConfiguracao& configuracao, const TLinhaConfiguracaoFiscal& linha,
                               const TEstadoFiscal& estado)
{
    const TRConfiguracao& c = configuracao;
    // The comparison is exact, so "nfce" in lower case selects neither mode. With TipoVendaFiscal
    // false both flags are false, whatever NaturezaFiscal says.
    const bool nfce = estado.TipoVendaFiscal && estado.NaturezaFiscal == QLatin1String("NFCE");
    const bool sat = estado.TipoVendaFiscal && estado.NaturezaFiscal == QLatin1String("SAT");
    // Worked out once and shared by the NF-e and SAT parts, so the two cannot disagree: "1" gives
    // taHomologacao in both, and "2" or an empty column leaves both empty with the same error
    // text.
    const std::optional<TfisTipoAmbiente> ambiente =
        Ordinal<TfisTipoAmbiente>(Numero(linha.NFE_AMBIENTE), int(std::size(kAmbientes)));
    const QString erroAmbiente = ambiente ? QString()
                                          : Invalido("Tipo de Ambiente (NFE_AMBIENTE)", linha.NFE_AMBIENTE,
                                                     "0 - Produção (Real) ou 1 - Homologação (Teste)");

    TAjustesFiscais a;

    TAjustesNFe& n = a.NFe;
    n.ArquivoPFX = c.NFECertArquivo;
    n.NumeroSerie = c.NFECertSerie;
    n.Senha = c.NFECertSenha;
    n.VersaoQRCode = Ordinal<nfe::TfisVersaoQrCode>(c.VersaoQRCode, int(std::size(kVersoesQR)));
    n.IdCSC = c.NFEIdToken;
    n.CSC = c.NFETokenCSC;
    n.Ambiente = ambiente;
    n.UF = c.UF;
    // The emission form follows the terminal's contingency flag, not the NFE_FORMAEMISSAO column,
    // which here decides only the hint colours.
    n.FormaEmissao = estado.Contingencia ? TfisTipoEmissao::teOffLine : TfisTipoEmissao::teNormal;
    n.Bibliotecas = BibliotecasSSL(c.NFESSLTipo);
    n.SSLType = TipoSSL(c.NFETSL_TIPO);
    n.IniServicos = estado.NFeServicos;
    n.CABundle = estado.NFeCA;
    // Only the exact text "PDV" selects the ESC/POS receipt; an empty or lower-case value selects
    // the report form. ExtratoFortes below applies the same test.
    n.DANFCeFortes = c.TIPO_IMPRESSAO != QLatin1String("PDV");
    if (nfce) {
        // One problem is reported at a time, the environment first: with NFE_AMBIENTE "5" and
        // QR-code version 9, the text names only the environment.
        if (!erroAmbiente.isEmpty())
            n.Erro = erroAmbiente;
        else if (!n.VersaoQRCode)
            n.Erro =
                Invalido("Versão do QR Code (NFCE_QRCODE)", QString::number(c.VersaoQRCode), "0, 1 ou 2");
    }

    TAjustesImpressora& i = a.Impressora;
    i.Modelo = static_cast<TZURoPosPrinterModelo>(ModeloPosPrinter(c.ModeloEscPos));
    i.Porta = c.PortaImpressora;
    i.ColunasFonteNormal = c.ColunasNormal;

    TAjustesSAT& s = a.SAT;
    // The fields below are filled even when this is false, so their presence does not mean that
    // the terminal has a SAT.
    s.Configurar = sat;
    s.ide_numeroCaixa = estado.Terminal;
    s.ide_CNPJ = c.RespTec_CNPJ;
    s.emit_CNPJ = c.CNPJ;
    s.emit_IE = c.IE;
    s.emit_IM = c.IM;
    // An empty column is model 0 (none), which the component refuses to start with its own message.
    const QString modelo = linha.SATMODELO.trimmed().isEmpty() ? QStringLiteral("0") : linha.SATMODELO;
    // Blank text has become "0" and gives satNenhum, a valid model; "4" or "x" gives nothing and,
    // in SAT mode, the error further down.
    s.Modelo = Ordinal<TZURoSATModelo>(Numero(modelo), int(std::size(kModelosSAT)));
    s.ide_tpAmb = ambiente;
    s.ExtratoFortes = c.TIPO_IMPRESSAO != QLatin1String("PDV");
    s.ImpressoraFortes = c.PortaImpressora;
    s.MostraPreview = c.PortaImpressora.isEmpty();
    s.NomeDLL = linha.SATDLL;
    if (c.RegimeTributario == 1 || c.RegimeTributario == 2)
        s.emit_cRegTrib = TfisRegTrib::RTSimplesNacional;
    else if (c.RegimeTributario == 3)
        s.emit_cRegTrib = TfisRegTrib::RTRegimeNormal;
    // One column feeds two fields, each bounded by its own table: "0" sets both, while "4" gives
    // RTISSMEI and leaves emit_indRatISSQN empty.
    const std::optional<int> issqn = Numero(linha.REGTRIBISSQN);
    s.emit_cRegTribISSQN = Ordinal<TfisRegTribISSQN>(issqn, int(std::size(kRegimesISSQN)));
    s.emit_indRatISSQN = Ordinal<TfisindRatISSQN>(issqn, int(std::size(kRateios)));
    // Must come after Modelo is set. An empty optional compares unequal to the enumerator, so a
    // rejected model gives false.
    s.ConfigurarIntegradorAntes = s.Modelo == TZURoSATModelo::mfe_Integrador_XML;
    if (sat) {
        if (!erroAmbiente.isEmpty())
            s.Erro = erroAmbiente;
        else if (!s.Modelo)
            s.Erro = Invalido("Modelo de SAT (SATMODELO)", linha.SATMODELO,
                              "0 - Nenhum, 1 - SAT (cdecl), 2 - SAT (stdcall) ou 3 - MF-e (Integrador)");
    }

    // Depends on the fiscal flag and the state, not on nfce or sat, so a terminal in either mode
    // is linked.
    a.Integrador.Vincular = estado.TipoVendaFiscal && c.UF == QLatin1String("CE");

    const std::optional<int> forma = Numero(linha.NFE_FORMAEMISSAO);
    // An empty optional equals neither number, so unreadable text leaves Cores empty. The first
    // colour is Contingencia and the second Normal: yellow falls on the mode in force, here the
    // normal one.
    if (forma == 1)
        a.Cores = TCoresEmissao{kBranco, kAmarelo};
    else if (forma == 2)
        a.Cores = TCoresEmissao{kAmarelo, kBranco};
    return a;
}

// Lines come out in a fixed order, so renaming a key or moving a call changes the text for any
// stored copy it is compared with. The SAT and integrator details appear only when their flag is
// on.
QString DescreverAjustes(const TAjustesFiscais& a)
{
    TTexto t;
    const TAjustesProjeto& p = a.Projeto;
    t("Projeto.ZURoNFe1.SSLLib", Nome(p.NFeBibliotecas.SSLLib, kSSLLibs));
    t("Projeto.ZURoNFe1.SSLCryptLib", Nome(p.NFeBibliotecas.SSLCryptLib, kCryptLibs));
    t("Projeto.ZURoNFe1.SSLHttpLib", Nome(p.NFeBibliotecas.SSLHttpLib, kHttpLibs));
    t("Projeto.ZURoNFe1.SSLXmlSignLib", Nome(p.NFeBibliotecas.SSLXmlSignLib, kXmlSignLibs));
    t("Projeto.ZURoNFe1.ModeloDF", Nome(p.NFeModeloDF, kModelosDF));
    t("Projeto.ZURoNFe1.Arquivos.SepararPorAno", p.NFeSepararPorAno);
    t("Projeto.ZURoNFe1.Arquivos.SepararPorMes", p.NFeSepararPorMes);
    t("Projeto.ZURoNFe1.WebServices.QuebradeLinha", p.NFeQuebradeLinha);
    // A fixed text rather than a field: the link between the components is part of the description
    // but has no member in the structure.
    t("Projeto.ZURoNFe1.DANFE", "ZURoNFeDANFeESCPOS1");
    t("Projeto.DANFCe.TipoDANFE", Nome(p.DANFCeTipo, kImpressoes));
    t("Projeto.DANFCe.LarguraBobina", p.DANFCeLarguraBobina);
    t("Projeto.DANFCe.ImprimeQRCodeLateral", p.DANFCeQRCodeLateral);
    t("Projeto.DANFCe.ImprimeLogoLateral", p.DANFCeLogoLateral);
    t("Projeto.DANFCe.CasasDecimais.qCom", p.DANFCeCasasQuantidade);
    t("Projeto.DANFCe.CasasDecimais.vUnCom", p.DANFCeCasasValorUnitario);
    t("Projeto.Recibos.Sistema", p.Sistema);
    t("Projeto.ZURoSAT1.ConfigArquivos.PrefixoArqCFe", p.SATPrefixoCFe);
    t("Projeto.ZURoSAT1.ConfigArquivos.PrefixoArqCFeCanc", p.SATPrefixoCFeCanc);
    t("Projeto.ZURoPosPrinter1.Modelo", QString::fromStdString(NomeModeloPosPrinter(p.ImpressoraModelo)));
    t("Projeto.ZURoPosPrinter1.Device.NomeDocumento", p.ImpressoraNomeDocumento);

    const TAjustesNFe& n = a.NFe;
    t("ZURoNFe1.Certificados.ArquivoPFX", n.ArquivoPFX);
    t("ZURoNFe1.Certificados.NumeroSerie", n.NumeroSerie);
    t("ZURoNFe1.Certificados.Senha", Segredo(n.Senha));
    t("ZURoNFe1.NotasFiscais", "(vazia)");
    t("ZURoNFe1.DANFE.TipoDANFE", Nome(n.TipoDANFE, kImpressoes));
    t("ZURoNFe1.Geral.ModeloDF", Nome(n.ModeloDF, kModelosDF));
    t("ZURoNFe1.Geral.VersaoDF", Nome(n.VersaoDF, kVersoesDF));
    t("ZURoNFe1.Geral.VersaoQRCode", NomeOuNada(n.VersaoQRCode, kVersoesQR, "(inválida)"));
    t("ZURoNFe1.Geral.IdCSC", n.IdCSC);
    t("ZURoNFe1.Geral.CSC", Segredo(n.CSC));
    t("ZURoNFe1.WebServices.Ambiente", NomeOuNada(n.Ambiente, kAmbientes, "(inválido)"));
    t("ZURoNFe1.WebServices.UF", n.UF);
    t("ZURoNFe1.WebServices.AguardarConsultaRet", n.AguardarConsultaRet);
    t("ZURoNFe1.WebServices.TimeOut", n.TimeOut);
    t("ZURoNFe1.WebServices.IntervaloTentativas", n.IntervaloTentativas);
    t("ZURoNFe1.WebServices.Tentativas", n.Tentativas);
    t("ZURoNFe1.WebServices.AjustaAguardaConsultaRet", n.AjustaAguardaConsultaRet);
    t("ZURoNFe1.WebServices.Visualizar", n.Visualizar);
    t("ZURoNFe1.Geral.ExibirErroSchema", n.ExibirErroSchema);
    t("ZURoNFe1.Geral.FormatoAlerta", n.FormatoAlerta);
    t("ZURoNFe1.Geral.FormaEmissao", Nome(n.FormaEmissao, kEmissoes));
    t("ZURoNFe1.Geral.SSLLib", Nome(n.Bibliotecas.SSLLib, kSSLLibs));
    t("ZURoNFe1.Geral.SSLCryptLib", Nome(n.Bibliotecas.SSLCryptLib, kCryptLibs));
    t("ZURoNFe1.Geral.SSLHttpLib", Nome(n.Bibliotecas.SSLHttpLib, kHttpLibs));
    t("ZURoNFe1.Geral.SSLXmlSignLib", Nome(n.Bibliotecas.SSLXmlSignLib, kXmlSignLibs));
    t("ZURoNFe1.SSL.SSLType", Nome(n.SSLType, kTiposSSL));
    t("ZURoNFe1.Arquivos.IniServicos", n.IniServicos);
    t("ZURoNFe1.SSL.CABundle", n.CABundle);
    // Both branches are plain literals, so the choice goes through the const char* overload and
    // prints the component's name.
    t("EmitirNFCe.DANFCe", n.DANFCeFortes ? "ZURoNFeDANFCeFortes1" : "ZURoNFeDANFeESCPOS1");
    // Written even when there is no error, so the key is present in each description, with nothing
    // after the equals sign.
    t("ZURoNFe1.Erro", n.Erro);

    const TAjustesImpressora& i = a.Impressora;
    t("ZURoNFeDANFeESCPOS1.PosPrinter", "ZURoPosPrinter1");
    t("ZURoNFeDANFeESCPOS1.Sistema", p.Sistema);
    t("ZURoNFe1.DANFE", "ZURoNFeDANFeESCPOS1");
    t("ZURoPosPrinter1.Modelo", QString::fromStdString(NomeModeloPosPrinter(i.Modelo)));
    // The single Porta field is listed under two properties, the printer's own and its device's.
    t("ZURoPosPrinter1.Porta", i.Porta);
    t("ZURoPosPrinter1.Device.Porta", i.Porta);
    t("ZURoPosPrinter1.ColunasFonteNormal", i.ColunasFonteNormal);
    t("ZURoPosPrinter1.EspacoEntreLinhas", i.EspacoEntreLinhas);
    t("ZURoPosPrinter1.LinhasBuffer", i.LinhasBuffer);
    t("ZURoPosPrinter1.LinhasEntreCupons", i.LinhasEntreCupons);
    // The unit is written out, "10 s" by default, because this time-out is in seconds while those
    // of the web services above are bare milliseconds.
    t("ZURoPosPrinter1.Device.TimeOut", QString::number(i.TimeOutSegundos) + QStringLiteral(" s"));
    t("ZURoPosPrinter1.ControlePorta", i.ControlePorta);
    t("ZURoPosPrinter1.CortaPapel", i.CortaPapel);
    t("ZURoPosPrinter1.IgnorarTags", i.IgnorarTags);
    t("ZURoPosPrinter1.TraduzirTags", i.TraduzirTags);
    t("ZURoPosPrinter1.VerificarImpressora", i.VerificarImpressora);

    const TAjustesSAT& s = a.SAT;
    // Written in both cases, so a terminal without SAT shows "false" here and no other setting of
    // this part.
    t("ZURoSAT1.Configurar", s.Configurar);
    if (s.Configurar) {
        t("ZURoSAT1.MAIL", "ZURoMail1");
        t("ZURoSAT1.CFe.TamanhoIdentacao", s.TamanhoIdentacao);
        t("ZURoSAT1.CFe.RetirarAcentos", s.RetirarAcentos);
        t("ZURoSAT1.Config.ide_numeroCaixa", s.ide_numeroCaixa);
        t("ZURoSAT1.Config.ide_CNPJ", s.ide_CNPJ);
        t("ZURoSAT1.Config.emit_CNPJ", s.emit_CNPJ);
        t("ZURoSAT1.Config.emit_IE", s.emit_IE);
        t("ZURoSAT1.Config.emit_IM", s.emit_IM);
        t("ZURoSAT1.ConfigurarIntegradorAntes", s.ConfigurarIntegradorAntes);
        t("ZURoSAT1.Modelo", NomeOuNada(s.Modelo, kModelosSAT, "(inválido)"));
        t("ZURoSAT1.Config.ide_tpAmb", NomeOuNada(s.ide_tpAmb, kAmbientes, "(inválido)"));
        // Only the chosen receipt's settings are listed: printer and preview belong to the report
        // form, the QR code to the ESC/POS one, and PathPDF to both.
        if (s.ExtratoFortes) {
            t("ZURoSAT1.Extrato", "ZURoSATExtratoFortes1");
            t("ZURoSATExtratoFortes1.Impressora", s.ImpressoraFortes);
            t("ZURoSATExtratoFortes1.MostraPreview", s.MostraPreview);
            t("ZURoSATExtratoFortes1.PathPDF", s.PathPDF);
        } else {
            t("ZURoSAT1.Extrato", "ZURoSATExtratoESCPOS1");
            t("ZURoSATExtratoESCPOS1.PosPrinter", "ZURoPosPrinter1");
            t("ZURoSATExtratoESCPOS1.ImprimeQRCode", s.ImprimeQRCode);
            t("ZURoSATExtratoESCPOS1.PathPDF", s.PathPDF);
        }
        t("ZURoSAT1.NomeDLL", s.NomeDLL);
        // Empty here means that the component keeps its current value, not that the set-up stops,
        // hence "(inalterado)" where the model and the environment say "(inválido)".
        t("ZURoSAT1.Config.emit_cRegTrib", NomeOuNada(s.emit_cRegTrib, kRegimes, "(inalterado)"));
        t("ZURoSAT1.Config.emit_cRegTribISSQN",
          NomeOuNada(s.emit_cRegTribISSQN, kRegimesISSQN, "(inalterado)"));
        t("ZURoSAT1.Config.emit_indRatISSQN", NomeOuNada(s.emit_indRatISSQN, kRateios, "(inalterado)"));
        t("ZURoSAT1.Config.EhUTF8", s.EhUTF8);
        t("ZURoSAT1.Config.PaginaDeCodigo", s.PaginaDeCodigo);
        t("ZURoSAT1.Config.infCFe_versaoDadosEnt", s.infCFe_versaoDadosEnt);
        t("ZURoSAT1.ConfigArquivos.SalvarCFe", s.SalvarCFe);
        t("ZURoSAT1.ConfigArquivos.SalvarCFeCanc", s.SalvarCFeCanc);
        t("ZURoSAT1.ConfigArquivos.SalvarEnvio", s.SalvarEnvio);
        t("ZURoSAT1.ConfigArquivos.SepararPorCNPJ", s.SepararPorCNPJ);
        t("ZURoSAT1.ConfigArquivos.SepararPorDia", s.SepararPorDia);
        t("ZURoSAT1.ConfigArquivos.SepararPorMes", s.SepararPorMes);
        t("ZURoSAT1.ConfigArquivos.SepararPorAno", s.SepararPorAno);
        t("ZURoSAT1.ConfigArquivos.SepararPorModelo", s.SepararPorModelo);
        t("ZURoSAT1.ConfigArquivos.PastaCFeVenda", s.PastaCFeVenda);
        t("ZURoSAT1.ConfigArquivos.PastaCFeCancelamento", s.PastaCFeCancelamento);
        t("ZURoSAT1.ConfigArquivos.PastaEnvio", s.PastaEnvio);
        t("ZURoSAT1.Erro", s.Erro);
    }

    const TAjustesIntegrador& g = a.Integrador;
    t("FZURoIntegradorCeara.Vincular", g.Vincular);
    if (g.Vincular) {
        t("FZURoIntegradorCeara.PastaInput", g.PastaInput);
        t("FZURoIntegradorCeara.PastaOutput", g.PastaOutput);
        t("FZURoIntegradorCeara.Timeout", g.Timeout);
        t("ZURoNFe1.Integrador", "FZURoIntegradorCeara");
        t("ZURoSAT1.Integrador", "FZURoIntegradorCeara");
    }

    // Both labels depend on the same optional, so they are coloured together or left alone
    // together. For NFE_FORMAEMISSAO "2" the lines read "$00FFFF (amarelo)" and "$FFFFFF
    // (branco)".
    t("Label1", a.Cores ? Cor(a.Cores->Contingencia) : QStringLiteral("(inalterada)"));
    t("Label2", a.Cores ? Cor(a.Cores->Normal) : QStringLiteral("(inalterada)"));
    return t.Texto();
}
