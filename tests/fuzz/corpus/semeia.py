#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (one directory per target).
The seeds are committed; run this only to change them:

    python3 tests/fuzz/corpus/semeia.py

The event encoding of the core's targets is the one tests/fuzz/eventos.h
describes and tests/fuzz/eventos.cpp reads."""
import os
import shutil

AQUI = os.path.dirname(os.path.abspath(__file__))


# --- events of the core ----------------------------------------------------
def pedido(endereco, aceita=True):
    return bytes([0, endereco, 200 if aceita else 3])


def dados(bloco, alvo=0):
    bloco = bloco.encode("latin-1") if isinstance(bloco, str) else bloco
    return bytes([3, alvo, len(bloco)]) + bloco


TIQUE = bytes([6])


def erro(alvo, numero_byte, descricao=b"reset"):
    return bytes([7, alvo, numero_byte, len(descricao)]) + descricao


def fecha(alvo=0):
    return bytes([8, alvo])


def clique(escuta=True):
    return bytes([9, 200 if escuta else 2])


def opcoes(imprime, opcao):
    return bytes([10, (1 if imprime else 0) | (opcao << 1)])


def porta(texto):
    return bytes([11, len(texto)]) + texto


REGIONAL = bytes([0])  # thousands "." and decimal ","


def errados(n, alvo=0, primeiro=9000):
    """n wrong operator codes in a row, each dismissed with Enter."""
    return b"".join(dados("%04d" % (primeiro + k), alvo) + dados("\r", alvo) for k in range(n))


# A guesser's run: five free wrong codes, then waits of 5, 10, 20, 40, 80,
# 160 and 320 ticks, each ended with the Enter kept during it.
ESPERAS = [5, 10, 20, 40, 80, 160, 320, 320]


def adivinha(alvo=0, esperas=ESPERAS):
    return errados(5, alvo) + b"".join(
        dados("%04d" % (9100 + k), alvo) + dados("\r", alvo) + TIQUE * w
        for k, w in enumerate(esperas))

NUCLEO = {
    "venda_contada": REGIONAL + pedido(0) + dados("1234") + dados("101\r") + dados("3\r")
    + dados("x"),
    "venda_pesada_impressa": REGIONAL + opcoes(True, 1) + pedido(0) + dados("1234")
    + dados("205\r") + TIQUE + dados(b"\x02" + b"01234\x03") + dados("x"),
    "balanca_calada": REGIONAL + pedido(1) + dados("1234") + dados("205\r") + TIQUE * 9
    + dados(b"\x0200150\x03"),
    "tabela_cheia": REGIONAL + b"".join(pedido(k) for k in range(36)) + pedido(5)
    + dados("0001", 7) + pedido(39),
    "erros_e_cliques": REGIONAL + pedido(0) + pedido(1, aceita=False) + pedido(2)
    + erro(0, 1) + erro(0xF5, 13, b"accept") + clique() + clique(False)
    + porta(b"abc") + clique() + porta(b"2001") + clique() + pedido(3) + fecha(),
    "operador_e_teclas": bytes([1]) + pedido(0) + dados("99") + dados("\r")
    + dados("7\x1b\x1b") + dados("12\x08\x0834") + dados("1.2/\r") + dados("\x1b")
    + dados("\r") + dados(b"\x00\xff\x1b[5i", 0xF3),
    # Six wrong codes: the sixth holds the address back; keys dropped, the
    # Enter kept, the prompt back after five ticks, then the right code.
    "adivinha_espera": REGIONAL + pedido(0) + errados(6) + dados("1234") + TIQUE * 5
    + dados("1234") + dados("101\r") + dados("1\r"),
    # The waits up to their cap, with an entry a minute, while another
    # terminal mistypes twice and sells by weight.
    "adivinha_teto": REGIONAL + pedido(0) + pedido(1) + errados(2, 1, 4000) + dados("1234", 1)
    + dados("205\r", 1) + adivinha(0) + dados(b"\x0201234\x03", 1),
    # The count outlives reconnections, Termina and Inicia; a reconnection
    # during the wait gets the prompt and no key is taken.
    "adivinha_reconecta": REGIONAL + pedido(2) + errados(5) + pedido(2) + errados(1)
    + pedido(2) + dados("1234") + TIQUE * 3 + clique() + clique() + pedido(2) + dados("1234")
    + TIQUE * 3 + errados(1) + TIQUE * 10 + dados("0001"),
    # A right code between wrong ones gives no free code back: five wrong, a
    # login, the sixth held; the login after the wait is logged, the next
    # one not; the seventh waits 10 and its login is logged again.
    "adivinha_certo_entre": REGIONAL + pedido(0) + errados(5) + dados("1234") + dados("\x1b")
    + errados(1) + TIQUE * 5 + dados("1234") + dados("\x1b") + dados("0001") + dados("\x1b")
    + errados(1) + TIQUE * 10 + dados("1234") + dados("101\r") + dados("1\r"),
    # Five minutes without a wrong code forgive one; a right code does not;
    # held back, then forgiven everything, the address is forgotten and its
    # login is not logged.
    "adivinha_perdao": REGIONAL + pedido(0) + errados(5) + TIQUE * 300 + errados(1)
    + TIQUE * 299 + dados("1234") + dados("\x1b") + TIQUE + errados(2) + TIQUE * 1800
    + dados("1234"),
    # A short code held back: digits during the wait are dropped, after it they
    # fill the old field.
    "adivinha_curto": bytes([1]) + pedido(3) + errados(5) + dados("55\r") + dados("12")
    + TIQUE * 6 + dados("1") + dados("2") + dados("0001"),
    "impressao_portas": bytes([2]) + pedido(9) + dados("0001") + opcoes(True, 2)
    + dados("101\r") + dados("1\r") + dados("x") + opcoes(True, 0) + dados("1\r")
    + dados("12/4\r") + dados("x") + dados("\x1b") + dados("2\r") + TIQUE
    + dados(b"\x02-9e99\x03") + dados("x"),
    # 32 terminals, three of which leave (two close, one fails): new
    # addresses take their places, the one left first first, then the table
    # is full of open connections and refuses; one that left comes back.
    "lugares_deixados": REGIONAL + b"".join(pedido(k) for k in range(32)) + fecha(7)
    + erro(20, 1) + fecha(2) + pedido(33) + pedido(34) + pedido(35) + pedido(36)
    + pedido(8) + dados("1234", 3),
    # A counter logs in; twelve other addresses type their five free codes
    # each: the 60th empties the pool of every address's codes (one entry),
    # a new address waits, the counter mistypes and logs in at once; ten
    # ticks give the pool a code back.
    "muitos_enderecos": REGIONAL + pedido(0) + dados("1234") + dados("\x1b")
    + b"".join(pedido(k) for k in range(1, 13))
    + b"".join(errados(5, k, 5000 + 10 * k) for k in range(1, 13)) + pedido(13)
    + dados("5001", 13) + dados("\r", 13) + errados(2, 0, 4000) + dados("1234", 0)
    + TIQUE * 30 + dados("5002", 13) + dados("\r", 13),
    # A counter logs in and leaves; 32 connections that never log in take
    # every place; a minute on, the counter comes back and takes the place
    # of the one accepted first.
    "lugar_para_conhecido": REGIONAL + pedido(0) + dados("1234") + fecha(0)
    + b"".join(pedido(k) for k in range(1, 33)) + pedido(0) + TIQUE * 60 + pedido(0)
    + dados("1234", 1) + pedido(40),
    # One address connects and resets over and over: three entries, then one
    # a minute of ticks; another address's error is logged meanwhile.
    "resets_repetidos": REGIONAL + pedido(4) + (pedido(0) + erro(1, 1)) * 8 + erro(0, 0)
    + TIQUE * 60 + (pedido(0) + erro(1, 1)) * 3 + TIQUE * 61 + (pedido(0) + erro(1, 1)) * 4,
}


# --- operator and product files ---------------------------------------------
USUARIOS = b"01234 CAIXA UM\r\n00001 CAIXA DOIS\r\n"
PRODUTOS = (b"00001 FEIJAO CARIOCA 1KG       7,59 0\r\n"
            b"00205 QUEIJO PRATO            39,90 1\r\n"
            b"00101 ARROZ TIPO 1 5KG        22,90 0\n"
            b"  300 SACOLA                        0\r"
            b"&H12D ALHO                     1,00 1")


def arquivo(conteudo):
    return bytes([len(conteudo) & 255, len(conteudo) >> 8]) + conteudo


NUCLEO_ARQUIVOS = {
    "arquivos_lidos": bytes([0]) + arquivo(USUARIOS) + arquivo(PRODUTOS)
    + NUCLEO["venda_pesada_impressa"],
    "produto_ausente": bytes([2 << 2]) + arquivo(USUARIOS) + NUCLEO["venda_contada"],
    "usuario_diretorio": bytes([3 | (2 << 2)]) + NUCLEO["venda_contada"],
    # A description holding MC 4 goes into the print frame unchanged.
    "descricao_com_mc4": bytes([0]) + arquivo(USUARIOS)
    + arquivo(b"00101 \x1b[4iARROZ\x1b[5i        22,90 0\r\n") + REGIONAL + opcoes(True, 1)
    + pedido(0) + dados("1234") + dados("101\r") + dados("1\r"),
    "sacola_sem_preco": bytes([0]) + arquivo(USUARIOS) + arquivo(PRODUTOS) + REGIONAL
    + pedido(0) + dados("0001") + dados("300\r") + dados("2\r") + dados("x")
    + dados("301\r") + dados("&H12D\r"),
}

ARQUIVOS = {
    "crlf": bytes([0, 1, 0, 5]) + PRODUTOS,
    "codigo_dado": bytes([1, 205, 0, 7]) + PRODUTOS,
    "so_lf": bytes([0, 0, 0, 2]) + b"00007 A\n00007 B\n   7  C \n",
    "so_cr_sem_fim": bytes([0, 2, 0, 1]) + b"1 X\r00002 LINHA MAIOR QUE O BUFFER PEQUENO " * 3,
    "chaves_estranhas": bytes([0, 3, 0, 3]) + b"1e1   dez\r\n&HA   hex\r\n+10.0 mais\r\n 0010\r\n",
    # Runs of lines of one length (taken to go on so, and checked), broken by
    # two lines in the space of one, a tab, a longer line and other line ends.
    "mesmo_comprimento": bytes([0, 4, 0, 40]) + b"".join(
        b"%05d PRODUTO %02d\r\n" % (i, i) for i in range(1, 5)
    ) + b"00005 PR\r\n00050 \r\n00006 PRODUTO\t06\r\n00007 PRODUTO 07\r\n"
    + b"00008 PRODUTO 08 MAIS\r\n" + b"".join(b"%05d PRODUTO %02d\n" % (i, i) for i in range(9, 13))
    + b"00013 PRODUTO 13\r00014 PRODUTO 14\r",
}

NUMERO = {
    "porta": b"\x001001",
    "brancos": b"\x00 1 0\t0\n1",
    "decimal": b"\x01-12.50e-3x",
    "hex": b"\x00&HFFz",
    "octal": b"\x00&o777",
    "regional_ponto": b"\x00 1.234,5 ",
    "regional_virgula": b"\x01+1,234.5",
    "expoente_d": b"\x021d3",
    "enorme": b"\x001e999",
    "peso": b"\x0001234",
}

QUADROS = {
    "impressao": b"\x03" + b"\x1b[H\x1b[JVENDA FINALIZADA\x1b[?24r\x1b[5iVENDA FINALIZADA\r\n\r"
    b"\x1b[4i\x1b[?24r\x1b[5iQTD:3\n\r\x1b[4i",
    "balanca": b"\x00AGUARDANDO PESO...\x1b[?24h\x1b[5i\x05\x1b[4i",
    "quebrados": b"\x07\x1b[?2\x1b[5\x1b[?24x\x1b[5i\x1b[4\x1b\x1b[4i\x1b[",
    "paralela_aberta": b"\x0b\x1b[?24l\x1b[5icorpo sem fim \x1b[4",
}


def escreve(alvo, sementes):
    d = os.path.join(AQUI, alvo)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    for nome, conteudo in sementes.items():
        with open(os.path.join(d, nome), "wb") as f:
            f.write(conteudo)


escreve("nucleo_fuzz", NUCLEO)
escreve("nucleo_arquivos_fuzz", NUCLEO_ARQUIVOS)
escreve("arquivos_fuzz", ARQUIVOS)
escreve("numero_fuzz", NUMERO)
escreve("quadros_fuzz", QUADROS)
