/*
 * Checks the WinCrypt and CAPICOM certificate classes through TDFeSSL, with the OpenSSL class and
 * the openssl command as references. The StoreKit fixture points PDV_ROOT at a temporary folder
 * whose files act as the certificate store, and puts the variable back afterwards. A test sets
 * library and password, names a certificate by serial number, PFX bytes, file or chooser, then
 * checks its data, signatures or export. The last tests run dfe-check on such folders. PDV_ROOT
 * and the chooser are shared by the process, so these tests cannot run in parallel threads.
 */
#include "ZURoDFeWinCrypt.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include "CertStore.h"
#include "KitCertificados.h"
#include "PastaTemporaria.h"
#include "ZURoDFeCapicom.h"
#include "ZURoDFeException.h"
#include "ZURoDFeOpenSSL.h"
#include "ZURoDFeSSL.h"

namespace kit = kitcertificados;

namespace
{

// Gives back the text of the std::exception that f throws, or "(nada)" when f returns normally, so
// a call that should have failed shows up as a mismatch of texts.
std::string Mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nada)";
}

// A data root of its own with the store CurrentUser/My filled from the kit:
// a legacy PFX, a PEM with its key beside it, a CA alone and a file that is
// no certificate.
struct StoreKit : ::testing::Test {
    PastaTemporaria raiz;
    std::string antigo;
    std::string pasta;
    void SetUp() override
    {
        // The value is copied before setenv, since the pointer from getenv may not survive a
        // change of the environment. An unset variable and an empty one both become "", and
        // TearDown unsets the variable for both.
        const char* r = std::getenv("PDV_ROOT");
        antigo = r ? r : "";
        ::setenv("PDV_ROOT", raiz.Str().c_str(), 1);
        pasta = "certificados/CurrentUser/My/";
        // The prefixes give the order the tests rely on: item 0 is the e-CNPJ, 1 the e-CPF and 2
        // the CA. The .key file and d-lixo.pfx add no item, so the list counts 3.
        raiz.Escrever(pasta + "a-ecnpj.pfx", kit::Ler("ecnpj-legacy.pfx"));
        raiz.Escrever(pasta + "b-ecpf.pem", kit::Ler("ecpf.pem"));
        raiz.Escrever(pasta + "b-ecpf.key", kit::Ler("ecpf.key"));
        raiz.Escrever(pasta + "c-ca.pem", kit::Ler("ca.pem"));
        raiz.Escrever(pasta + "d-lixo.pfx", "não é um PFX");
        // An empty chooser is set here and again in TearDown, so that a lambda left by one test is
        // not called in another.
        DefinirSeletorCertificado({});
    }
    void TearDown() override
    {
        DefinirSeletorCertificado({});
        if (antigo.empty())
            ::unsetenv("PDV_ROOT");
        else
            ::setenv("PDV_ROOT", antigo.c_str(), 1);
    }
    // The command prints a line such as "serial=0A1B": substr keeps what follows the '=' and
    // pop_back drops the line break, leaving "0A1B". Without an '=', npos + 1 wraps to 0 and the
    // whole output is kept.
    static std::string Serie(const std::string& pem)
    {
        std::string s = kit::Executar("openssl x509 -noout -serial -in '" + kit::Arquivo(pem) + "'");
        s = s.substr(s.find('=') + 1);
        s.pop_back();
        return s;
    }
};

void Configurar(TDFeSSL& ssl, TSSLCryptLib lib)
{
    ssl.SetSSLCryptLib(lib);
    ssl.SetSenha(kit::kSenha);
}

} // namespace

TEST_F(StoreKit, ListsTheFolderAndLoadsBySerialNumber)
{
    TDFeSSL ssl;
    Configurar(ssl, TSSLCryptLib::cryWinCrypt);
    ssl.LerCertificadosStore();
    const TListaCertificados& lista = ssl.ListaCertificados();
    ASSERT_EQ(lista.Count(), 3);
    EXPECT_EQ(lista.GetItem(0)->NumeroSerie, Serie("ecnpj.pem"));
    EXPECT_EQ(lista.GetItem(1)->CNPJ, "12345678909");
    EXPECT_EQ(lista.GetItem(2)->RazaoSocial, "AC TESTE SERPRO RFB");
    // Listing does not settle the type: the e-CNPJ is listed as unknown although it has its key,
    // and becomes tpcA1 once loaded by serial number below.
    for (int i = 0; i < lista.Count(); ++i)
        EXPECT_EQ(lista.GetItem(i)->Tipo, TSSLTipoCertificado::tpcDesconhecido);

    // Lower case with blanks, as a user may type it.
    std::string digitada;
    // A serial number "0A1B" becomes "0 a 1 b ", with a blank at the end too, so the lookup has to
    // ignore both case and blanks.
    for (char c : Serie("ecnpj.pem"))
        digitada += std::string(1, static_cast<char>(std::tolower(c))) + " ";
    ssl.SetNumeroSerie(digitada);
    ssl.CarregarCertificado();
    const TDadosCertificado w = ssl.DadosCertificado();
    EXPECT_EQ(w.Tipo, TSSLTipoCertificado::tpcA1);
    EXPECT_EQ(w.SubjectName(), "CN=EMPRESA TESTE LTDA:11222333000181, OU=Teste, O=ICP-Brasil, C=BR");

    TDFeSSL o;
    o.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    o.SetArquivoPFX(kit::Arquivo("ecnpj-legacy.pfx"));
    o.SetSenha(kit::kSenha);
    o.CarregarCertificado();
    const TDadosCertificado& d = o.DadosCertificado();
    EXPECT_EQ(w.NumeroSerie, d.NumeroSerie);
    EXPECT_EQ(w.ThumbPrint, d.ThumbPrint);
    EXPECT_EQ(w.CNPJ, d.CNPJ);
    EXPECT_EQ(w.RazaoSocial, d.RazaoSocial);
    EXPECT_EQ(w.Certificadora, d.Certificadora);
    EXPECT_EQ(w.DataVenc, d.DataVenc);
    EXPECT_EQ(w.DERBase64, d.DERBase64);

    ssl.SetNumeroSerie("0A0B");
    EXPECT_EQ(Mensagem([&] { ssl.CarregarCertificado(); }), "Certificado Série: \"0A0B\", não encontrado!");

    // Another location is another folder; a missing one is an empty store.
    ssl.DescarregarCertificado();
    ssl.SetStoreLocation(TSSLStoreLocation::slLocalMachine);
    ssl.LerCertificadosStore();
    EXPECT_EQ(ssl.ListaCertificados().Count(), 0);
}

TEST_F(StoreKit, DocumentsOfTheAlternativeNameAndThePINRules)
{
    struct Caso {
        const char* pfx;
        const char* cnpj;
    } casos[] = {{"san-octeto.pfx", "11444777000161"}, {"san-texto.pfx", "11222333000181"},
                 {"ecpf.pfx", "12345678909"}};
    for (auto lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryCapicom})
        for (const auto& c : casos) {
            TDFeSSL ssl;
            Configurar(ssl, lib);
            ssl.SetDadosPFX(kit::Ler(c.pfx));
            // CAPICOM reads only the CNPJ other-name: an e-CPF has no document there.
            const bool semCPF = lib == TSSLCryptLib::cryCapicom && std::string(c.pfx) == "ecpf.pfx";
            // No CarregarCertificado comes before this, so CertCNPJ has to load the certificate
            // from the PFX bytes by itself.
            EXPECT_EQ(ssl.CertCNPJ(), semCPF ? "" : c.cnpj) << c.pfx;
            EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
            EXPECT_FALSE(ssl.DadosCertificado().DERBase64.empty());
            EXPECT_FALSE(ssl.DadosCertificado().ThumbPrint.empty());
        }

    TDFeSSL ssl;
    Configurar(ssl, TSSLCryptLib::cryWinCrypt);
    ssl.SetDadosPFX(kit::Ler("ecnpj.pfx"));
    ssl.CarregarCertificado();
    auto* ctx = static_cast<platform::TCertContext*>(ssl.CertContextWinApi());
    ASSERT_NE(ctx, nullptr);
    // The cast is unchecked and holds only because Configurar chose cryWinCrypt above.
    auto& w = static_cast<TDFeWinCrypt&>(ssl.SSLCryptClass());
    // This key comes from a PFX, not from a card: setting a PIN on it raises no error and leaves
    // the list of PINs empty.
    EXPECT_FALSE(KeyIsHardware(w.Certificado()));
    EXPECT_NO_THROW(SetSmartCardPin(w.Certificado(), "0000"));
    EXPECT_EQ(TDFeWinCrypt::ListaPINs(), "");

    // The second argument decides for a code without a message of its own: 0x80100001 passes with
    // false and throws with true. 0 and 1008 pass even with true; 0x8010006B and 0x8010006C throw
    // even with false.
    EXPECT_NO_THROW(CheckPinResult(0, true));
    EXPECT_NO_THROW(CheckPinResult(1008, true));
    EXPECT_NO_THROW(CheckPinResult(0x80100001, false));
    EXPECT_EQ(Mensagem([] { CheckPinResult(0x8010006B, false); }),
              "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    EXPECT_EQ(Mensagem([] { CheckPinResult(0x8010006C, false); }),
              "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido");
    EXPECT_EQ(Mensagem([] { CheckPinResult(0x80100001, true); }),
              "Falha ao Definir PIN do Certificado. Erro: 80100001");
    EXPECT_EQ(ProviderErrorText(platform::NTE_BAD_KEYSET), "O recipiente da chave não pôde ser aberto");
    EXPECT_EQ(ProviderErrorText(0x80090019),
              "Provedor de Criptografia não encontrado. Verifique a configuração do Certificado");

    // A certificate alone has no key to reach: its type stays unknown.
    TDFeSSL publico;
    Configurar(publico, TSSLCryptLib::cryWinCrypt);
    EXPECT_TRUE(publico.CarregarCertificadoPublico(ssl.DadosCertificado().DERBase64));
    EXPECT_EQ(publico.DadosCertificado().Tipo, TSSLTipoCertificado::tpcDesconhecido);
    EXPECT_EQ(publico.DadosCertificado().CNPJ, "11222333000181");
}

TEST_F(StoreKit, APFXWhoseKeyBelongsToItsSecondCertificateLoadsTheSecond)
{
    // The CA's bag first, then the leaf with its key.
    auto ler = [](const std::string& nome) {
        const std::string pem = kit::Ler(nome);
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        return x;
    };
    X509* ca = ler("ca.pem");
    X509* folha = ler("ecnpj.pem");
    const std::string keyPem = kit::Ler("ecnpj.key");
    BIO* bio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
    EVP_PKEY* chave = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    STACK_OF(PKCS12_SAFEBAG)* sacos = nullptr;
    // A null stack is created by the first call, and bags keep the order in which they are added:
    // the CA gets index 0 and the leaf index 1.
    PKCS12_add_cert(&sacos, ca);
    PKCS12_SAFEBAG* saco = PKCS12_add_cert(&sacos, folha);
    // The same four bytes go on the leaf's bag and on the key's bag, and that match ties the key
    // to the leaf. The CA's bag gets no identifier.
    unsigned char id[] = {1, 2, 3, 4};
    PKCS12_add_localkeyid(saco, id, sizeof id);
    STACK_OF(PKCS7)* seguros = nullptr;
    // The -1 leaves these contents unencrypted, as does the -1 given to PKCS12_add_key below. The
    // password therefore takes effect only in PKCS12_set_mac, where the null salt makes OpenSSL
    // generate one.
    PKCS12_add_safe(&seguros, sacos, -1, 0, kit::kSenha);
    STACK_OF(PKCS12_SAFEBAG)* sacosChave = nullptr;
    PKCS12_SAFEBAG* k = PKCS12_add_key(&sacosChave, chave, 0, PKCS12_DEFAULT_ITER, -1, kit::kSenha);
    PKCS12_add_localkeyid(k, id, sizeof id);
    PKCS12_add_safe(&seguros, sacosChave, -1, 0, nullptr);
    PKCS12* p12 = PKCS12_add_safes(seguros, 0);
    PKCS12_set_mac(p12, kit::kSenha, -1, nullptr, 0, PKCS12_DEFAULT_ITER, nullptr);
    // A null pointer makes i2d_PKCS12 allocate the buffer and return its length. The copy into pfx
    // uses that length, because DER may contain zero bytes, and is made before the buffer is
    // freed.
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12, &der);
    const Bytes pfx(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    // p12 holds the contents in encoded form, so freeing it does not free the stacks, the
    // certificates or the key, which are released one by one.
    PKCS12_free(p12);
    sk_PKCS7_pop_free(seguros, PKCS7_free);
    sk_PKCS12_SAFEBAG_pop_free(sacos, PKCS12_SAFEBAG_free);
    sk_PKCS12_SAFEBAG_pop_free(sacosChave, PKCS12_SAFEBAG_free);
    EVP_PKEY_free(chave);
    X509_free(ca);
    X509_free(folha);

    // The import layer alone returns both certificates in bag order, the first without a key.
    // TDFeSSL must then go past index 0 and settle on the one with the key.
    auto importado = platform::PFXImportCertStore(pfx, kit::kSenha);
    ASSERT_TRUE(importado);
    ASSERT_EQ(importado->Certificates().size(), 2u);
    EXPECT_EQ(importado->Certificates()[0]->Key(), nullptr);

    TDFeSSL ssl;
    Configurar(ssl, TSSLCryptLib::cryWinCrypt);
    ssl.SetDadosPFX(pfx);
    EXPECT_EQ(ssl.CertNumeroSerie(), Serie("ecnpj.pem"));
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);

    ssl.SetDadosPFX(kit::Ler("ecnpj.pfx"));
    // Two failures are told apart: a well-formed PFX that this password does not open, and bytes
    // that are no PFX. The wrong password is still set for "lixo", yet the message speaks of the
    // data.
    ssl.SetSenha("errada");
    EXPECT_EQ(Mensagem([&] { ssl.CarregarCertificado(); }),
              "PFXDataToCertContextWinApi: Senha informada está errada");
    ssl.SetDadosPFX("lixo");
    EXPECT_EQ(Mensagem([&] { ssl.CarregarCertificado(); }),
              "PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
}

TEST_F(StoreKit, SignaturesEqualOpenSSLsAndVerify)
{
    TDFeSSL o, w, c;
    o.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    o.SetArquivoPFX(kit::Arquivo("ecnpj.pfx"));
    o.SetSenha(kit::kSenha);
    Configurar(w, TSSLCryptLib::cryWinCrypt);
    w.SetNumeroSerie(Serie("ecnpj.pem"));
    Configurar(c, TSSLCryptLib::cryCapicom);
    c.SetNumeroSerie(Serie("ecnpj.pem"));

    PastaTemporaria tmp;
    const std::string texto = "<infNFe Id=\"NFe1\">Ação & café</infNFe>";
    const std::string dados = tmp.Escrever("dados.txt", texto);
    kit::Executar("openssl x509 -pubkey -noout -in '" + kit::Arquivo("ecnpj.pem") + "' > '" + (tmp / "pub.pem") +
                  "'");
    for (auto [digest, nome] : {std::pair{TSSLDgst::dgstSHA1, "sha1"}, std::pair{TSSLDgst::dgstSHA256, "sha256"},
                                std::pair{TSSLDgst::dgstSHA512, "sha512"}}) {
        // The last argument asks for a signature instead of the plain digest. Comparing signatures
        // byte by byte works because this RSA padding has no random part: the same key and text
        // give the same bytes.
        const Bytes ref = o.CalcHash(Bytes(texto), digest, TSSLHashOutput::outBinary, true);
        const Bytes sw = w.CalcHash(Bytes(texto), digest, TSSLHashOutput::outBinary, true);
        const Bytes sc = c.CalcHash(Bytes(texto), digest, TSSLHashOutput::outBinary, true);
        EXPECT_EQ(sw, ref) << nome;
        EXPECT_EQ(sc, ref) << nome;
        EXPECT_EQ(w.CalcHash(Bytes(texto), digest, TSSLHashOutput::outBinary),
                  o.CalcHash(Bytes(texto), digest, TSSLHashOutput::outBinary));
        const std::string arq = tmp.Escrever(std::string("sig-") + nome, sw);
        EXPECT_EQ(kit::Executar(std::string("openssl dgst -") + nome + " -verify '" + (tmp / "pub.pem") +
                                "' -signature '" + arq + "' '" + dados + "'"),
                  "Verified OK\n");
        EXPECT_TRUE(w.ValidarHash(Bytes(texto), digest, sw, true));
        // One more blank at the end of the text must be enough for the signature to be refused.
        EXPECT_FALSE(w.ValidarHash(Bytes(texto) + " ", digest, sw, true));
    }
    // SHA is SHA-1 here.
    EXPECT_EQ(w.CalcHash(Bytes("abc"), TSSLDgst::dgstSHA, TSSLHashOutput::outHexa),
              w.CalcHash(Bytes("abc"), TSSLDgst::dgstSHA1, TSSLHashOutput::outHexa));
    EXPECT_EQ(Mensagem([&] { w.CalcHash(Bytes("abc"), TSSLDgst::dgstRMD160); }),
              "Digest dgstRMD160 não suportado em TDFeWinCrypt");
    // rfind with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this text; what follows it is left open.
    EXPECT_EQ(Mensagem([&] { w.CalcHash(Bytes("abc"), TSSLDgst::dgstMD2); })
                  .rfind("O Provedor de Criptografia não suporta o algoritmo: dgstMD2 , erro: $80090008", 0),
              0u);
}

TEST_F(StoreKit, FourThousandBitKeysAlwaysGiveFullLengthSignatures)
{
    PastaTemporaria tmp;
    // A 4096-bit key gives signatures of 4096 / 8 = 512 bytes. The password written here has to
    // equal kit::kSenha, which Configurar hands over.
    kit::Executar("cd '" + tmp.Str() +
                  "' && openssl req -x509 -newkey rsa:4096 -nodes -keyout k.key -out c.pem -days 30 "
                  "-subj '/CN=GRANDE:11222333000181' 2>/dev/null && openssl pkcs12 -export -inkey k.key -in c.pem "
                  "-passout pass:1234 -out g.pfx");
    TDFeSSL w;
    Configurar(w, TSSLCryptLib::cryWinCrypt);
    w.SetDadosPFX(PastaTemporaria::Ler(tmp / "g.pfx"));
    // One signature in 256 ends in a zero byte: texts are signed until one
    // does (about 256 of them; 1500 leave one run in 300 without any), and
    // every signature keeps its 512 bytes.
    bool comZeroFinal = false;
    for (int i = 0; i < 1500 && !comZeroFinal; ++i) {
        const Bytes texto = "documento " + std::to_string(i);
        const Bytes s = w.CalcHash(texto, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
        ASSERT_EQ(s.size(), 512u) << i;
        // This is the case that shows a signature cut short: dropping trailing zeros would leave
        // 511 bytes or fewer.
        if (s.back() == '\0') {
            comZeroFinal = true;
            EXPECT_TRUE(w.ValidarHash(texto, TSSLDgst::dgstSHA256, s, true));
        }
    }
}

TEST_F(StoreKit, PFXExportCarriesTheChainAndRefusesACertificateAlone)
{
    TDFeSSL w;
    Configurar(w, TSSLCryptLib::cryWinCrypt);
    w.SetNumeroSerie(Serie("ecpf.pem"));
    const Bytes pfx = w.SSLCryptClass().CertPFXData();
    ASSERT_FALSE(pfx.empty());

    TDFeSSL o;
    o.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    o.SetDadosPFX(pfx);
    o.SetSenha(kit::kSenha);
    EXPECT_EQ(o.CertNumeroSerie(), Serie("ecpf.pem"));

    PastaTemporaria tmp;
    const std::string arq = tmp.Escrever("x.pfx", pfx);
    // openssl prints the -info details on standard error, hence the 2>&1. The output must show
    // both the holder's certificate and that of its CA.
    const std::string info = kit::Executar("openssl pkcs12 -info -nokeys -passin pass:1234 -in '" + arq + "' 2>&1");
    EXPECT_NE(info.find("subject=C = BR, O = ICP-Brasil, CN = FULANO DE TAL"), std::string::npos) << info;
    EXPECT_NE(info.find("subject=C = BR, O = ICP-Brasil, CN = AC TESTE SERPRO RFB"), std::string::npos) << info;

    // After the serial number changes, the next call works on the CA, which has no key in the
    // store and so cannot be exported.
    w.SetNumeroSerie(Serie("ca.pem"));
    EXPECT_THROW(w.SSLCryptClass().CertPFXData(), EZURoDFeExceptionNoPrivateKey);

    // OpenSSL's CryptoAPI context is the same PFX imported by the layer.
    o.SetDadosPFX(kit::Ler("ecnpj.pfx"));
    auto* ctx = static_cast<platform::TCertContext*>(o.CertContextWinApi());
    ASSERT_NE(ctx, nullptr);
    EXPECT_NE(ctx->Key(), nullptr);
}

TEST_F(StoreKit, TheChooserLoadsTheChosenCertificate)
{
    for (auto lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryCapicom}) {
        std::string titulo;
        int mostrados = 0;
        int escolha = 1;
        // The lambda refers to locals of this iteration, so it must not be called after the
        // iteration ends; the next one replaces it and TearDown clears it. Its result is a
        // zero-based index: 1 picks the e-CPF.
        DefinirSeletorCertificado([&](const TListaCertificados& l, const std::string& t, const std::string&) {
            titulo = t;
            mostrados = l.Count();
            return escolha;
        });
        TDFeSSL ssl;
        Configurar(ssl, lib);
        EXPECT_EQ(ssl.SelecionarCertificado(), Serie("ecpf.pem"));
        EXPECT_EQ(mostrados, 3);
        EXPECT_EQ(titulo, lib == TSSLCryptLib::cryWinCrypt ? "Selecione um Certificado"
                                                           : "Certificado(s) Digital(is) disponível(is)");
        EXPECT_TRUE(ssl.CertificadoLido());
        EXPECT_EQ(ssl.DadosCertificado().RazaoSocial, "FULANO DE TAL");

        escolha = -1;
        // A fresh object is used because ssl already holds a certificate. The chooser now returns
        // -1, which counts as giving up: an empty serial number and nothing loaded.
        TDFeSSL nada;
        Configurar(nada, lib);
        EXPECT_EQ(nada.SelecionarCertificado(), "");
        EXPECT_FALSE(nada.CertificadoLido());
    }
    auto& capicom = [] () -> TDFeSSL& { static TDFeSSL s; return s; }();
    Configurar(capicom, TSSLCryptLib::cryCapicom);
    capicom.SetArquivoPFX(kit::Arquivo("ecnpj-legacy.pfx"));
    capicom.CarregarCertificado();
    auto& c = static_cast<TDFeCapicom&>(capicom.SSLCryptClass());
    ASSERT_TRUE(c.Store());
    EXPECT_EQ(c.Store()->Name(), "ZURoStore");
    EXPECT_EQ(c.Store()->Certificates().size(), 1u);
    EXPECT_EQ(CapicomCertificateCNPJ(*c.CertificadoCapicom()), "11222333000181");
    // c refers to the class object inside capicom, which outlives the unload; only the store it
    // held is released.
    capicom.DescarregarCertificado();
    EXPECT_FALSE(c.Store());
}

// dfe-check store as a technician runs it: its exit status, its list and what it says on
// standard error, apart.
struct ListaDaStore {
    // Exit statuses run from 0 to 255, so -1 can only mean a run that did not exit normally.
    int status = -1;
    std::string lista, avisos;
};

ListaDaStore DfeCheckStore(const PastaTemporaria& raiz, const std::string& senha)
{
    // The variables apply to this command alone and override the PDV_ROOT of SetUp. Values stand
    // in single quotes and must not contain one. Both output files lie in the root, outside the
    // store folder, so they are not taken for entries.
    const std::string comando = "PDV_ROOT='" + raiz.Str() + "' PFX_SENHA='" + senha + "' '" +
                                std::string(PDV_BINARY_DIR) + "/bin/dfe-check' store >'" + (raiz / "lista") +
                                "' 2>'" + (raiz / "avisos") + "'";
    ListaDaStore r;
    const int estado = std::system(comando.c_str());
    // std::system returns a wait status, not the exit code; WEXITSTATUS has a meaning only when
    // WIFEXITED holds.
    r.status = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    r.lista = PastaTemporaria::Ler(raiz / "lista");
    r.avisos = PastaTemporaria::Ler(raiz / "avisos");
    return r;
}

// Every file that shows no certificate is named with its reason; with none shown, the status
// says it: a wrong password is not an empty store.
TEST_F(StoreKit, DfeCheckNamesTheFilesThatDidNotOpen)
{
    const ListaDaStore certa = DfeCheckStore(raiz, kit::kSenha);
    EXPECT_EQ(certa.status, 0) << certa.avisos;
    EXPECT_EQ(std::count(certa.lista.begin(), certa.lista.end(), '\n'), 3) << certa.lista;
    // Comparing the whole text also proves that b-ecpf.key is not reported. The status stays 0
    // because other files did open.
    EXPECT_EQ(certa.avisos, "dfe-check: " + (raiz / pasta) + "d-lixo.pfx: não é um arquivo PKCS#12 válido\n");

    PastaTemporaria so;
    so.Escrever(pasta + "empresa.pfx", kit::Ler("ecnpj-legacy.pfx"));
    so.Escrever(pasta + "empresa.key", "a companion of no certificate: not an entry");
    const ListaDaStore errada = DfeCheckStore(so, "errada");
    EXPECT_EQ(errada.status, 1);
    EXPECT_EQ(errada.lista, "");
    EXPECT_NE(errada.avisos.find((so / pasta) + "empresa.pfx: a senha dada não abre o arquivo\n"),
              std::string::npos)
        << errada.avisos;
    // The word "abriu" is joined to the path only to complete the expected sentence; it is not
    // part of a folder name.
    EXPECT_NE(errada.avisos.find("nenhum certificado de " + (so / "certificados/CurrentUser/My abriu")), std::string::npos) << errada.avisos;
    EXPECT_NE(errada.avisos.find("PFX_SENHA"), std::string::npos) << errada.avisos;
    EXPECT_EQ(errada.avisos.find("empresa.key"), std::string::npos) << errada.avisos;

    const ListaDaStore sem = DfeCheckStore(so, "");
    EXPECT_EQ(sem.status, 1);
    EXPECT_NE(sem.avisos.find("empresa.pfx: pede senha, e nenhuma foi dada"), std::string::npos) << sem.avisos;

    PastaTemporaria vazia;
    // A store folder that does not exist is reported but ends with status 0, unlike a folder whose
    // files did not open, which ends with 1.
    const ListaDaStore nada = DfeCheckStore(vazia, kit::kSenha);
    EXPECT_EQ(nada.status, 0);
    EXPECT_EQ(nada.lista, "");
    EXPECT_NE(nada.avisos.find("o repositório " + (vazia / "certificados/CurrentUser/My") + " não existe"),
              std::string::npos)
        << nada.avisos;
}

TEST_F(StoreKit, DfeCheckListsTheStore)
{
    const std::string saida = kit::Executar("PDV_ROOT='" + raiz.Str() + "' PFX_SENHA=1234 '" +
                                            std::string(PDV_BINARY_DIR) + "/bin/dfe-check' store");
    // The expected text stops at the fourth separator, so the column after it is left unchecked.
    EXPECT_NE(saida.find(Serie("ecnpj.pem") + " | 11222333000181 | EMPRESA TESTE LTDA | AC TESTE SERPRO | "),
              std::string::npos)
        << saida;
    EXPECT_EQ(std::count(saida.begin(), saida.end(), '\n'), 3) << saida;
}
