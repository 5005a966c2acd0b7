-- Turns the demo terminal into a fiscal CF-e SAT checkout (SAT library with
-- cdecl calls, homologation environment). Run on the terminal database after
-- demo_terminal.sql, with SET NAMES UTF8.

UPDATE CONFIGURACAO SET
    PDVTIPOFISCAL = 'FISCAL',
    SATNFCE = 'SAT',
    NFE_AMBIENTE = '1',
    NFE_FORMAEMISSAO = '1',
    NFCE_DANFE = 'PDV',
    SATMODELO = '1',
    SATDLL = 'libsat.so',
    SATCODATIV = '12345678',
    SATASSINATURA = 'SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT',
    SATLOGOLATERAL = 'N',
    SATQRCODELATERAL = 'N',
    SAT_CFOP = 5102,
    SAT_SEQUENCIA = 0,
    REGTRIBISSQN = '0',
    INDRATISSQN = 0,
    RESPTEC_CNPJ = '11.222.333/0001-81',
    ABRIRGAVETA = 'S';

COMMIT;
