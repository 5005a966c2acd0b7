-- Turns the demo terminal into a fiscal NFC-e checkout (homologation
-- environment, normal emission, receipt on the ESC/POS printer). Run on the
-- terminal database after demo_terminal.sql, with SET NAMES UTF8.

UPDATE CONFIGURACAO SET
    PDVTIPOFISCAL = 'FISCAL',
    SATNFCE = 'NFCE',
    NFE_AMBIENTE = '1',
    NFE_FORMAEMISSAO = '1',
    NFCE_DANFE = 'PDV',
    NFCE_CFOP = 5102,
    NFCE_SEQUENCIA = 0,
    NFCE_LOTE = 0,
    NFCE_IDCSC = '000001',
    NFCE_CSC = '0123456789ABCDEF0123456789ABCDEF',
    NFCE_QRCODE = 2,
    NFE_CERTIFICADO_LOCAL = '',
    NFE_CERTIFICADO_SENHA = '',
    NFE_CERTIFICADO_NUMSERIE = '',
    TSL_TIPO = 'LT_TLSV1_2',
    RESPTEC_CNPJ = '11.222.333/0001-81',
    RESPTEC_XCONTATO = 'SUPORTE TÉCNICO',
    RESPTEC_EMAIL = 'suporte@mercadinho.example',
    RESPTEC_FONE = '1130000000',
    ABRIRGAVETA = 'S';

COMMIT;
