#!/usr/bin/env python3
"""Writes the dictionaries of the fuzz targets (fuzz/dicionarios/*.dict) from the readers' sources:
every tag name a reader asks for becomes "<name>", "</name>" and "<name " entries, every INI
section and key name "[name]" and "name=". Run from the root of the tree after a reader learns
new tags: python3 fuzz/dicionarios/gerar.py"""
import glob
import re

NOME = r'[A-Za-z][A-Za-z0-9_]{1,30}'


def nomes(arquivos, extra=()):
    r = set(extra)
    for a in arquivos:
        s = open(a, encoding='utf-8', errors='replace').read()
        r.update(re.findall(r'"(' + NOME + r')"', s))
        r.update(re.findall(r'"</?(' + NOME + r')[ >"]', s))
    return r


def escapar(t):
    t = t.replace('\\', '\\\\').replace('"', '\\"')
    return ''.join(c if 32 <= ord(c) < 127 else '\\x%02X' % ord(c) for c in t)


def escrever(alvo, fichas, comentario):
    vistos = set()
    with open(f'fuzz/dicionarios/{alvo}.dict', 'w') as f:
        f.write(f'# {comentario}\n')
        for t in fichas:
            if t not in vistos:
                vistos.add(t)
                f.write(f'"{escapar(t)}"\n')


XML = ['<?xml version="1.0" encoding="UTF-8"?>', '<![CDATA[', ']]>', '&amp;', '&lt;', '&#', '/>', '="',
       '<!--', '-->', '<!DOCTYPE', ' versao="4.00"', ' Id="', ' xmlns="http://www.portalfiscal.inf.br/nfe"']


def xml(alvo, arquivos, extra_nomes=(), extra=()):
    fichas = XML + list(extra)
    for n in sorted(nomes(arquivos, extra_nomes)):
        fichas += [f'<{n}>', f'</{n}>', f'<{n} ']
    escrever(alvo, fichas, f'Tags the {alvo} reader knows (from its sources).')


xml('nfe-xml', ['nfe/fisNFeR.cpp', 'nfe/fisNotasFiscais.cpp'], extra=['nItem="'])
xml('leitor', [], {'NFe', 'infNFe', 'ide', 'det', 'prod', 'imposto', 'ICMS', 'cUF', 'xNome', 'a', 'b', 'x', 'y'})
xml('assinatura', [], {'Signature', 'SignedInfo', 'CanonicalizationMethod', 'SignatureMethod', 'Reference',
                       'Transforms', 'Transform', 'DigestMethod', 'DigestValue', 'SignatureValue', 'KeyInfo',
                       'X509Data', 'X509Certificate', 'NFe', 'infNFe', 'evento', 'infEvento', 'CFe', 'infCFe'},
    [' xmlns="http://www.w3.org/2000/09/xmldsig#"', ' Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"',
     ' URI="#', '<!ENTITY'])
for alvo, fontes in {'status': ['nfe/ws/nfeConsStatServ.cpp'], 'autorizacao': ['nfe/ws/nfeAutorizacao.cpp'],
                     'recibo': ['nfe/ws/nfeAutorizacao.cpp'],
                     'consulta': ['nfe/ws/nfeConsulta.cpp', 'nfe/evento/fisRetEventoNFe.cpp'],
                     'evento': ['nfe/evento/fisRetEventoNFe.cpp'], 'inutilizacao': ['nfe/ws/nfeInutilizacao.cpp'],
                     'cadastro': ['nfe/ws/nfeConsCad.cpp'], 'csc': ['nfe/ws/nfeAdmCSC.cpp'],
                     'distribuicao': ['nfe/ws/nfeRetDistDFe.cpp']}.items():
    xml('ws-' + alvo, fontes)
xml('cfe', ['sat/CFeR.cpp'], extra=[' versaoDadosEnt="0.08"'])
xml('cfe-canc', ['sat/CFeCancR.cpp'], extra=[' chCanc="CFe'])
xml('recibo', ['nfe/fisNFeR.cpp', 'sat/CFeR.cpp', 'sat/CFeCancR.cpp', 'nfe/evento/fisRetEventoNFe.cpp',
                'nfe/ws/nfeInutilizacao.cpp'],
    extra=['\x00', '&#27;', '&#29;', '&#28;', '&#16;', '&#20;', '&#7;', '&#1;', '&#10;', '&#13;', '&#9;', '&#127;',
           '&#x1b;', '&lt;/abre_gaveta&gt;', '&lt;/corte_total&gt;', '&lt;/zera&gt;', ' Id="CFe', ' chCanc="CFe',
           'nItem="'])
xml('integrador', ['sat/ZURoIntegradorResposta.cpp', 'sat/fisVFPe.cpp'], extra=['\x00', '\x01', '\x02', '\x03'])

ini = ['[', ']', '=', '\r\n', ';', '\\x0D', '\\x0A', ',', '/']
for n in sorted(nomes(['nfe/fisNFeIniR.cpp'])):
    ini += [f'[{n}]', f'{n}=']
escrever('nfe-ini', ini, 'Sections and keys the NF-e INI reader knows (from its sources).')
escrever('ini', ['[', ']', '=', ';', '\x00', '\r\n', '\n', '\r', ' ', '\t', '[Emitente]', 'CNPJ='],
         'The INI layer: what makes a section, a key, a comment and a line.')

tags = set()
for a in glob.glob('devices/ZURoPosPrinter*.cpp') + ['devices/ZURoTagProcessor.cpp']:
    tags.update(re.findall(r'"(</?[a-z_0-9]{1,30}>)"', open(a, encoding='utf-8', errors='replace').read()))
fichas = []
for t in sorted(tags):
    fichas += [t, '</' + t.lstrip('</')]
escrever('tags', fichas, 'The printer tag language (from the printer sources).')
escrever('sat-resposta', ['|', '||', '06000', '07000', '08000', '09000', '10000', '11000', '12000', '13000',
                          '14000', '15000', '16000', '17000', '18000', '0000', 'CONECTADO', 'NAO_CONECTADO', 'ALTO',
                          'MEDIO', 'BAIXO', 'DESBLOQUEADO', 'BLOQUEIO SEFAZ', 'BLOQUEIO CONTRIBUINTE',
                          'BLOQUEIO AUTONOMO', 'BLOQUEIO DESATIVACAO', '20240305101500', 'CFe', 'DHCP', 'IPFIX'],
         'SAT replies: the separator, reply codes and status words.')
escrever('balanca', ['\x02', '\x03', '\r', '\n', '\x05', 'I', 'N', 'S', 'E', 'kg', ',', '.', '-', '99999', 'IIIII',
                     'NNNNN', 'SSSSS'], 'Scale replies: frame bytes and status letters.')
