// The report forms' printing hook: a DANFCe printed through the private CUPS scheduler of
// scripts/cupsd (CUPS_SERVER set by scripts/test; skipped without it) onto a queue whose device is
// a loopback listener, found by its description; the print dialog; and the modal preview, which the
// test closes.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <cups/cups.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include "DeviceTestHelpers.h"
#include "ImpressaoRelatorios.h"
#include "PdfTeste.h"
#include "ReciboFixtures.h"
#include "ZURoException.h"
#include "ZURoNFeDANFCeFortes.h"
#include "ZURoText.h"

using namespace nfe;

namespace
{

// The attributes of the queue's jobs (Get-Jobs), the latest last.
std::vector<std::map<std::string, std::string>> Trabalhos(const std::string& fila)
{
    std::vector<std::map<std::string, std::string>> r;
    // Blocking connection with a 5000 ms limit. A failure gives an empty list, which the caller's
    // assertion on the job list reports.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                5000, nullptr);
    if (!http)
        return r;
    ipp_t* pedido = ippNewRequest(IPP_OP_GET_JOBS);
    const std::string uri = "ipp://localhost/printers/" + fila;
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // Get-Jobs leaves out completed jobs by default, and the job may already have finished by the
    // time it is queried.
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    const char* atributos[] = {"job-id", "job-name", "copies", "sides"};
    ippAddStrings(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, atributos);
    // cupsDoRequest frees the request itself, so only the response is deleted below.
    ipp_t* resposta = cupsDoRequest(http, pedido, "/");
    if (resposta) {
        std::map<std::string, std::string> atual;
        for (ipp_attribute_t* a = ippFirstAttribute(resposta); a; a = ippNextAttribute(resposta)) {
            // A nameless attribute separates groups. The operation group is skipped below, so the
            // first separator finds the map empty and adds nothing; the separator after job 1
            // stores job 1, and the last job is stored after the loop because no separator need
            // follow it.
            if (!ippGetName(a)) {
                if (!atual.empty())
                    r.push_back(atual);
                atual.clear();
                continue;
            }
            if (ippGetGroupTag(a) != IPP_TAG_JOB)
                continue;
            char valor[512];
            ippAttributeString(a, valor, sizeof valor);
            atual[ippGetName(a)] = valor;
        }
        if (!atual.empty())
            r.push_back(atual);
        ippDelete(resposta);
    }
    httpClose(http);
    return r;
}

int Contar(const std::string& texto, const std::string& trecho)
{
    // The search resumes one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    int n = 0;
    for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1))
        ++n;
    return n;
}

} // namespace

TEST(ImpressaoRelatorios, DANFCeGoesToTheQueueItsDescriptionNamesWithItsCopiesAndDuplexOff)
{
    if (devtest::ServidorCups().empty())
        GTEST_SKIP() << "CUPS_SERVER não definido (scripts/cupsd start)";
    if (!pdftest::Disponivel("pdftotext"))
        GTEST_SKIP() << "poppler-utils ausente";
    devtest::LoopbackListener impressora;
    // The process id in the queue's name and description keeps simultaneous runs from sharing a
    // queue.
    const std::string nome = "PDV_DANFCE_" + std::to_string(::getpid());
    devtest::FilaCups fila(nome, "Impressora DANFCe " + std::to_string(::getpid()), impressora.Port());
    ASSERT_TRUE(fila.Ok());
    relatorio::TGanchoImpressaoTemporario gancho({});
    // With a printer named, the dialog must not be consulted, so a call to it fails the test.
    InstalarImpressaoRelatorios([](QPrinter&) -> bool {
        ADD_FAILURE() << "diálogo de impressão com a impressora definida";
        return false;
    });

    TNFe nfe;
    recibos::VendaAutorizada(nfe);
    TZURoNFeDANFCeFortes danfe;
    danfe.SetMostraPreview(false);
    // The description, in other letters, with blanks where the queue's name has none.
    danfe.SetImpressora("impressora danfce " + std::to_string(::getpid()));
    danfe.SetNumCopias(2);
    danfe.ImprimirDANFE(&nfe);

    // The raw queue's backend sends the document once per copy.
    std::string recebido;
    // Each round asks for one byte more than already held and stops once two end-of-PDF markers
    // are in, one for each of the two copies. The limit of 300 rounds keeps a lost job from
    // hanging the test.
    for (int i = 0; i < 300 && Contar(recebido, "%%EOF") < 2; ++i) {
        recebido = impressora.WaitFor(recebido.size() + 1, 100);
    }
    ASSERT_GE(Contar(recebido, "%%EOF"), 2) << recebido.size() << " bytes";
    devtest::TempDir dir;
    // Keeps only the first copy: everything up to the first marker plus its 5 characters, so that
    // pdftotext gets a single document.
    pdftest::GravarArquivo(dir.File("trabalho.pdf"), recebido.substr(0, recebido.find("%%EOF") + 5));
    const std::string texto = pdftest::TextoPDF(dir.File("trabalho.pdf"));
    for (const char* trecho : {"DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA", "VALOR TOTAL R$",
                               "Consulte pela Chave de Acesso em", "Protocolo de Autorização"})
        EXPECT_NE(texto.find(trecho), std::string::npos) << trecho << "\n---\n" << texto;

    const auto trabalhos = Trabalhos(nome);
    ASSERT_FALSE(trabalhos.empty());
    const auto& ultimo = trabalhos.back();
    // A missing attribute becomes "(ausente)", so the comparison fails with a readable value
    // instead of at() throwing.
    const auto atributo = [&ultimo](const char* nome) {
        return ultimo.count(nome) ? ultimo.at(nome) : "(ausente)";
    };
    EXPECT_EQ(atributo("copies"), "2");
    EXPECT_EQ(atributo("sides"), "one-sided");
    EXPECT_EQ(atributo("job-name"), KeepDigits(nfe.infNFe.ID) + "-nfe.xml");

    // A name no queue answers to.
    danfe.SetImpressora("NAO EXISTE " + std::to_string(::getpid()));
    // The same object is reused, so this also shows that a new printer name takes effect on the
    // next print. Returning without an exception counts as a failure.
    try {
        danfe.ImprimirDANFE(&nfe);
        ADD_FAILURE() << "imprimiu";
    } catch (const EZURoException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Impressora não encontrada [NAO EXISTE " + std::to_string(::getpid()) + "]");
    }
}

TEST(ImpressaoRelatorios, WithoutAPrinterTheDialogDecides)
{
    relatorio::TGanchoImpressaoTemporario gancho({});
    int dialogos = 0;
    // No printer is set here, so the callback must run exactly once. Its false answer has to end
    // the print quietly, since an exception would fail the test. The copy count is 1 because the
    // test sets none.
    InstalarImpressaoRelatorios([&dialogos](QPrinter& p) {
        ++dialogos;
        EXPECT_EQ(p.copyCount(), 1);
        return false;
    });
    TNFe nfe;
    recibos::VendaAutorizada(nfe);
    TZURoNFeDANFCeFortes danfe;
    danfe.SetMostraPreview(false);
    danfe.ImprimirDANFE(&nfe);
    EXPECT_EQ(dialogos, 1);
}

TEST(ImpressaoRelatorios, PreviewIsModalAndReturnsWhenClosed)
{
    relatorio::TGanchoImpressaoTemporario gancho({});
    InstalarImpressaoRelatorios();
    TNFe nfe;
    recibos::VendaAutorizada(nfe);
    TZURoNFeDANFCeFortes danfe;
    // Preview is on by default, which is why the other tests switch it off before printing.
    ASSERT_TRUE(danfe.MostraPreview());

    bool visto = false;
    bool modal = false;
    int paginas = 0;
    QTimer fechar;
    fechar.setInterval(20);
    // ImprimirDANFE blocks while the modal preview is open, so the checks run from a timer inside
    // the dialog's own event loop. Ticks that find no preview yet just return, and the next one
    // comes 20 ms later.
    QObject::connect(&fechar, &QTimer::timeout, [&] {
        auto* previa = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!previa)
            return;
        visto = true;
        modal = previa->isModal();
        // The page count is read before the dialog is rejected; it stays 0, and fails the test, if
        // the preview widget is not found.
        if (auto* widget = previa->findChild<QPrintPreviewWidget*>())
            paginas = widget->pageCount();
        // Closing the dialog ends its modal loop and lets ImprimirDANFE return.
        previa->reject();
    });
    // Must start before the print call, because nothing after that call runs until the preview is
    // closed.
    fechar.start();
    danfe.ImprimirDANFE(&nfe);
    fechar.stop();
    EXPECT_TRUE(visto);
    EXPECT_TRUE(modal);
    EXPECT_EQ(paginas, 1);
}
