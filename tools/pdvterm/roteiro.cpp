/*
 * Parses key texts and scripts into the list of steps that the runner carries out. A script is cut
 * into lines; each loses its comment and is split into a directive and its argument, and the texts
 * of keys and send go through the same parser as --keys. Nothing is run here, and the first
 * mistake throws ErroRoteiro, so the caller gets a whole list or none.
 */
#include "tools/pdvterm/roteiro.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace ferramentas::pdvterm {

namespace {

struct NomeTecla {
    std::string_view nome;
    char byte;
};
// Names are in lower case because leTeclas() lowers what it reads before looking here; enter and
// cr are the same byte.
constexpr std::array<NomeTecla, 9> kNomes = {{
    {"enter", '\r'},
    {"cr", '\r'},
    {"lf", '\n'},
    {"esc", '\x1b'},
    {"bs", '\b'},
    {"tab", '\t'},
    {"stx", '\x02'},
    {"etx", '\x03'},
    {"enq", '\x05'},
}};

// Does not return, so callers need nothing after it. A line number of 0 is left out of the
// message, for texts that come from no script.
[[noreturn]] void falha(int linha, const std::string& msg) {
    if (linha > 0) throw ErroRoteiro("line " + std::to_string(linha) + ": " + msg);
    throw ErroRoteiro(msg);
}

long numeroDe(std::string_view s, int linha, std::string_view oque) {
    long v = 0;
    const auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars skips no blanks and takes no plus sign. Stopping short of the end refuses "10ms",
    // ec refuses a number too large for long, and the last test refuses "-5".
    if (s.empty() || ec != std::errc() || fim != s.data() + s.size() || v < 0) {
        falha(linha, std::string(oque) + " must be a whole number, not \"" + std::string(s) + "\"");
    }
    return v;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Text argument: a quoted text keeps its blanks, otherwise the line as it is.
std::string_view argumento(std::string_view s) {
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

std::string_view aparaFim(std::string_view s) {
    // The carriage return goes too, so scripts with CR LF line ends read the same.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The line up to its comment: a '#' outside double quotes opens one, which
// runs to the end of the line. Where `escapes` holds (key texts), a backslash
// takes the next character as it is, so \# and \" neither open a comment nor
// a quote. A quote left open is an error rather than a comment silently kept
// as text.
std::string_view semComentario(std::string_view l, bool escapes, int linha) {
    bool aspas = false;
    for (std::size_t i = 0; i < l.size(); ++i) {
        const char c = l[i];
        if (escapes && c == '\\') {
            // Steps over the escaped character: in keys a\#b # note, the first # stays and the
            // second opens the comment. A backslash at the very end only ends the loop, and
            // leTeclas() reports it.
            ++i;
        } else if (c == '"') {
            aspas = !aspas;
        } else if (c == '#' && !aspas) {
            return l.substr(0, i);
        }
    }
    if (aspas) falha(linha, "a double quote is not closed");
    return l;
}

}  // namespace

// Gathers keys into one step until a pause splits them: AB<pause 500>C<enter> becomes the keys AB,
// a pause of 500, and the keys C and CR. An empty text gives no steps.
std::vector<Passo> leTeclas(std::string_view t, int linha) {
    std::vector<Passo> passos;
    std::string teclas;
    auto fechaTeclas = [&] {
        if (!teclas.empty()) passos.push_back({Passo::Tipo::Teclas, std::move(teclas), 0, linha});
        // A moved-from string has no promised content, so it is cleared before the next keys are
        // gathered.
        teclas.clear();
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\\') {
            if (i + 1 >= t.size()) falha(linha, "a key text cannot end with a lone \\");
            // Moves on to the character after the backslash; the loop's own step then passes it.
            const char e = t[++i];
            switch (e) {
                case 'r':
                    teclas += '\r';
                    break;
                case 'n':
                    teclas += '\n';
                    break;
                case 'e':
                    teclas += '\x1b';
                    break;
                case 'b':
                    teclas += '\b';
                    break;
                case 't':
                    teclas += '\t';
                    break;
                case '\\':
                case '<':
                case '"':
                case '#':
                    teclas += e;
                    break;
                case 'x': {
                    // A digit beyond the end of the text counts as -1, the same as a bad one, so
                    // the text is not read past its end.
                    const int a = i + 1 < t.size() ? hex(t[i + 1]) : -1;
                    const int b = i + 2 < t.size() ? hex(t[i + 2]) : -1;
                    if (a < 0 || b < 0) falha(linha, "\\x needs two hexadecimal digits");
                    // For \x1B this is 1 * 16 + 11 = 27. Exactly two digits are taken, so \x414 is
                    // the key A followed by a 4.
                    teclas += static_cast<char>(a * 16 + b);
                    i += 2;
                    break;
                }
                default:
                    falha(linha, std::string("unknown escape \\") + e);
            }
            continue;
        }
        if (c == '<') {
            // <name> or <name N>; anything else that opens with '<' is typed.
            const std::size_t fim = t.find('>', i);
            if (fim != std::string_view::npos) {
                const std::string_view dentro = t.substr(i + 1, fim - i - 1);
                const std::size_t sp = dentro.find(' ');
                std::string nome(dentro.substr(0, sp));
                // Only letters make a name, so <3> and <> are typed as they stand.
                const bool palavra =
                    !nome.empty() && std::all_of(nome.begin(), nome.end(), [](char x) {
                        return std::isalpha(static_cast<unsigned char>(x)) != 0;
                    });
                for (char& x : nome)
                    x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
                if (palavra) {
                    if (nome == "pause") {
                        if (sp == std::string_view::npos) falha(linha, "<pause MS> needs a time");
                        // The keys gathered so far must become a step before the pause does, or
                        // they would be typed after it.
                        fechaTeclas();
                        passos.push_back({Passo::Tipo::Pausa, "",
                                          numeroDe(dentro.substr(sp + 1), linha, "pause"), linha});
                        // Leaves i on the '>', which the loop's step then passes.
                        i = fim;
                        continue;
                    }
                    // A single unknown word is an error, so a misspelt key name is not typed out.
                    // A word followed by a blank, other than pause, falls through and is typed
                    // literally.
                    if (sp == std::string_view::npos) {
                        bool achou = false;
                        for (const NomeTecla& n : kNomes) {
                            if (n.nome == nome) {
                                teclas += n.byte;
                                achou = true;
                            }
                        }
                        if (!achou) falha(linha, "unknown key <" + nome + ">");
                        i = fim;
                        continue;
                    }
                }
            }
        }
        teclas += c;
    }
    // The keys after the last pause are still waiting to become a step.
    fechaTeclas();
    return passos;
}

std::vector<Passo> leRoteiro(std::string_view texto) {
    std::vector<Passo> passos;
    int linha = 0;
    while (!texto.empty()) {
        // Counts blank and comment lines too, so the numbers in messages match the lines of the
        // file.
        ++linha;
        const std::size_t nl = texto.find('\n');
        std::string_view l = texto.substr(0, nl);
        // The last line may lack its newline; the whole rest is then taken and the loop ends.
        texto.remove_prefix(nl == std::string_view::npos ? texto.size() : nl + 1);

        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        // The directive must be known before the comment is cut, because a backslash escapes only
        // in key texts: wait a\#b is cut at the #, while keys a\#b is not.
        const std::string_view primeira = l.substr(0, l.find(' '));
        // Trimming comes after the cut, so the blanks before a comment go as well; those inside
        // quotes stay, since the closing quote follows them.
        l = aparaFim(semComentario(l, primeira == "keys" || primeira == "send", linha));
        if (l.empty()) continue;

        const std::size_t sp = l.find(' ');
        const std::string_view cmd = l.substr(0, sp);
        // One blank ends the directive, and any more belong to the text. Directives that take a
        // number, or on and off, use resto, so quotes are not accepted there.
        const std::string_view resto = sp == std::string_view::npos ? "" : l.substr(sp + 1);
        const std::string_view arg = argumento(resto);

        if (cmd == "keys") {
            for (Passo& p : leTeclas(arg, linha)) passos.push_back(std::move(p));
        } else if (cmd == "send") {
            std::string bloco;
            // The same parser reads the text, so every escape and key name works here too; a pause
            // is refused because the block goes out in one piece.
            for (const Passo& p : leTeclas(arg, linha)) {
                if (p.tipo != Passo::Tipo::Teclas) falha(linha, "send takes no <pause>");
                bloco += p.texto;
            }
            if (bloco.empty()) falha(linha, "send needs a text");
            passos.push_back({Passo::Tipo::Envia, std::move(bloco), 0, linha});
        } else if (cmd == "sleep") {
            passos.push_back({Passo::Tipo::Pausa, "", numeroDe(resto, linha, "sleep"), linha});
        } else if (cmd == "wait") {
            if (arg.empty()) falha(linha, "wait needs a text");
            passos.push_back({Passo::Tipo::Espera, std::string(arg), 0, linha});
        } else if (cmd == "wait-asks") {
            passos.push_back(
                {Passo::Tipo::EsperaPedidos, "", numeroDe(resto, linha, "wait-asks"), linha});
        } else if (cmd == "timeout") {
            passos.push_back({Passo::Tipo::Prazo, "", numeroDe(resto, linha, "timeout"), linha});
        } else if (cmd == "screen") {
            // The title may be empty; the runner then heads the screen with its number.
            passos.push_back({Passo::Tipo::Tela, std::string(arg), 0, linha});
        } else if (cmd == "weight") {
            passos.push_back({Passo::Tipo::Peso, std::string(arg), 0, linha});
        } else if (cmd == "scale") {
            if (resto != "on" && resto != "off") falha(linha, "scale takes on or off");
            passos.push_back({Passo::Tipo::Balanca, "", resto == "on" ? 1 : 0, linha});
        } else {
            falha(linha, "unknown directive \"" + std::string(cmd) + "\"");
        }
    }
    return passos;
}

}  // namespace ferramentas::pdvterm
