// The tag vocabulary of the receipt printer, registered in this order (78
// entries; "<qrcode>" twice, the first registration, a block, is the one a
// lookup finds).

#include "ZURoPosPrinter.h"

// Each call pairs a list of tags with a list of help texts by position and gives one flag for the
// whole list. A tag added in the middle needs its text at the same place, or the texts after it
// describe the wrong tags. The flag is true for tags that enclose content and false for those that
// act on their own.
void TZURoPosPrinter::RegistrarTags()
{
    // Must be a reference: with a copy, the registrations would be lost when the function returns.
    auto& p = FTagProcessor;
    // These are not blocks: "<n>" and "</n>" are two separate entries, one switching bold on and
    // the other off, so the text between them is not handed over as one piece.
    p.AddTags(
        {"<e>", "</e>", "<a>", "</a>", "<n>", "</n>", "<s>", "</s>", "<c>", "</c>", "<i>", "</i>", "</fn>"},
        {"Liga Expandido", "Desliga Expandido", "Liga Altura Dupla", "Desliga Altura Dupla", "Liga Negrito",
         "Desliga Negrito", "Liga Sublinhado", "Desliga Sublinhado", "Liga Condensado", "Desliga Condensado",
         "Liga Italico", "Desliga Italico", "Fonte Normal"},
        false);
    // A slash does not always mean the end of something. "</ae>" stands alone and switches left
    // alignment on, while "<in>" and "</in>" are an on and off pair.
    p.AddTags({"</fa>", "</fb>", "<in>", "</in>", "</ae>", "</ce>", "</ad>"},
              {"Liga Fonte Tipo A (normal)", "Liga Fonte Tipo B (condensada)",
               "Liga Fonte Invertida (Fundo Preto)", "Desliga Fonte Invertida", "Liga Alinhamento a Esquerda",
               "Liga Alinhamento ao Centro", "Liga Alinhamento a Direita"},
              false);
    // Single commands written with a slash; no opening partner is registered for them.
    p.AddTags({"</linha_simples>", "</linha_dupla>", "</pular_linhas>"},
              {"Imprime Linha Simples", "Imprime Linha Dupla",
               "Pula N Linhas de acordo com propriedade do componente"},
              false);
    // "</abre_gaveta>" here takes no content; the block "<abre_gaveta>", registered further down,
    // is the form that encloses a drawer number. They are distinct entries, so a change to one
    // leaves the other alone.
    p.AddTags(
        {"</logo>", "</corte>", "</corte_parcial>", "</corte_total>", "</abre_gaveta>", "</beep>", "</zera>",
         "</lf>", "</cr>", "</reset>"},
        {"Imprime Logotipo já gravado na Impressora (use utilitário do fabricante)",
         "Efetua Corte, conforme configuração de \"TipoCorte\"",
         "Efetua Corte Parcial no Papel (não disponivel em alguns modelos)", "Efetua Corte Total no papel",
         "Aciona a abertura da Gaveta de Dinheiro",
         "Emite um Beep na Impressora (não disponivel em alguns modelos)",
         "Reseta as configurações de Fonte Alinhamento.<LF>Ajusta Página de Código e Espaço entre Linhas",
         "Pula para a própxima linha", "Retorna para o Inicio da Linha",
         "Reseta as configurações de Fonte Alinhamento"},
        false);
    // The block forms of the alignments, whose content is the text to align. They share their
    // letters with "</ad>", "</ae>" and "</ce>" above, which enclose nothing, so the slash decides
    // which one is meant.
    p.AddTags({"<ad>", "<ae>", "<ce>"},
              {"Texto Alinhado a Direita", "Texto Alinhado a Esquerda", "Texto Centralizado"}, true);
    // The content of these blocks is the data to encode, and the help texts state what each
    // symbology accepts. Sixteen tags face sixteen texts, so count both lists after an edit.
    p.AddTags({"<ean8>", "<ean13>", "<std>", "<inter>", "<code11>", "<code39>", "<code93>", "<code128>",
               "<upca>", "<upce>", "<codabar>", "<msi>", "<code128a>", "<code128b>", "<code128c>",
               "<qrcode>"},
              {"Cod.Barras EAN8 - 7 numeros e 1 dig.verificador",
               "Cod.Barras EAN13 - 12 numeros e 1 dig.verificador",
               "Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre",
               "Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR",
               "Cod.Barras Code11 - apenas números, tamanho livre",
               "Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre",
               "Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre",
               "Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre",
               "Cod.Barras UPCA - 11 numeros e 1 dig.verificador",
               "Cod.Barras UPCE - 11 numeros e 1 dig.verificador",
               "Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre",
               "Cod.Barra MSI - Apenas números, 1 dígito verificador", "Cod.Barras Code128 - Subtipo A",
               "Cod.Barras Code128 - Subtipo B (padrão) = <code128>",
               "Cod.Barras Code128 - Subtipo C (informar valores em BCD)", "Cod.Barras QrCode"},
              true);
    // The remaining tags mix blocks and single commands, so each row carries its own flag and
    // keeps tag and help side by side, which avoids matching two lists by position.
    struct Registro {
        const char* tag;
        const char* ajuda;
        bool bloco;
    };
    // Row order is registration order. This table has to stay after the lists above, because its
    // "<qrcode>" row repeats a tag from there and would become the first registration if moved
    // ahead.
    static const Registro outros[] = {
        {"<abre_gaveta>", "Abertura de Gaveta Específica (1 ou 2)", true},
        {"<barra_mostrar>", "Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO; 1-SIM", true},
        {"<barra_largura>", "Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)", true},
        {"<barra_altura>", "Configura a Altura do Cod.Barras: 0 a 255. (0=default)", true},
        {"<qrcode>", "Imprime QRCode de acordo com \"ConfigQRCode\"", true},
        {"<qrcode_tipo>", "Configura o Tipo de QRCode: 1,2", true},
        {"<qrcode_largura>", "Configura a Largura do QRCode: 1 a 16", true},
        {"<qrcode_error>", "Configura o Error Level do QRCode: 0 a 3", true},
        {"<bmp>",
         "Imprime Imagem BMP monocromática. Conteúdo pode ser: Path da Imagem, Stream em Base64 ou AscII Art "
         "(0 e 1)",
         true},
        {"<mp>", "Liga Modo de Impressão em Página (em memória)", false},
        {"</mp>", "Desliga Modo de Impressão Página (em memória)", false},
        {"</mp_imprimir>", "Comanda a Impressão da Página na memória", false},
        {"<mp_direcao>",
         "Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, 2-Direita/Esquerda, 3-Baixo/Topo",
         true},
        {"<mp_esquerda>", "Posição Inicial Horizontal Modo Página (Esquerda)", true},
        {"<mp_topo>", "Posição Inicial Vertical Modo Página (Topo)", true},
        {"<mp_largura>", "Largura da Região no Modo Página", true},
        {"<mp_altura>", "Altura da Região no Modo Página", true},
        {"<mp_espaco>", "Espaço entre Linhas na Região no Modo Página", true},
        {"</mp_configurar>", "Envia a configuração de Coordenadas da Região e direção do Modo Página", false},
        {"<mp_pos>", "Define Posição X,Y no Modo Página", true},
        {"<logo_imprimir>", "Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)", true},
        {"<logo_kc1>", "Configura a posição KC1 do Logo a ser impresso. Ex: 0=48", true},
        {"<logo_kc2>", "Configura a posição KC2 do Logo a ser impresso. Ex: 1=49", true},
        {"<logo_fatorx>", "Configura o aumento Horizonal do Logo, de 1 a 4", true},
        {"<logo_fatory>", "Configura o aumento Vertical do Logo, de 1 a 4", true},
        {"<ignorar_tags>", "Ignora todas as Tags contidas no Bloco", true},
    };
    // One call per row, each with lists of a single element, because AddTags takes one flag per
    // call and the flag varies from row to row.
    for (const Registro& r : outros)
        p.AddTags({r.tag}, {r.ajuda}, r.bloco);
}
