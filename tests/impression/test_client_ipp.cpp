// The IPP client, byte for byte: against a real printer (ippeveprinter) and against a scripted
// peer for the answers real printers rarely give.
#include "fixture.h"
#include "outils_impression.h"
#include "impression/imprimantes_reseau.h"
#include "services/pdf/mise_en_page_pdf.h"
#include <QElapsedTimer>
#include <QFile>

using namespace zolt;
using namespace zolt::test;

namespace {
// Checks the IPP client from the bytes of a message up to whole print jobs and printer queries.
// The first tests compare encoded requests and decoded answers without any network. The others
// point the client at a loopback port, where a scripted peer or a real ippeveprinter listens, then
// look both at what the client reports and at what the other side received. The port must be set
// before the call, and a scripted answer before the request it serves.
class ClientIpp : public ZoltTest {
protected:
    // The printers are spoken to on this port of the loopback.
    void surPort(quint16 port) { ImprimantesReseau::setReseau(ReseauImprimantes::bouclage({}, port, portLibre())); }
};

// Encodes one attribute as IPP does: tag, name length on two bytes with the high byte first, name,
// then value length and value the same way. An empty name marks one more value of the attribute
// before it: tag 0x44 with no name and "x" gives 44 00 00 00 01 78.
QByteArray attribut(quint8 tag, const QByteArray& nom, const QByteArray& valeur)
{
    QByteArray b;
    b.append(char(tag)).append(char(nom.size() >> 8)).append(char(nom.size() & 0xFF)).append(nom);
    b.append(char(valeur.size() >> 8)).append(char(valeur.size() & 0xFF)).append(valeur);
    return b;
}

// The smallest description that can be printed to: a loopback address, IPP, and PDF among the
// accepted formats. Tests alter one field of it to obtain a refusal.
ImprimanteReseau imprimantePdf(const QString& chemin = "ipp/print")
{
    ImprimanteReseau i;
    i.adresseIp = "127.0.0.1";
    i.ipp = true;
    i.chemin = chemin;
    i.formats = {"application/pdf"};
    return i;
}

QByteArray pdfExemple()
{
    TicketPdf t(164.41);
    t.texte("Reçu n° 7 — ZOLT", {12, true});
    t.ligne("Total", "12,50 USD");
    return t.construire("Reçu 7");
}
}

TEST_F(ClientIpp, RequestsAreWrittenByteForByte)
{
    // The operation call supplies the first three attributes, charset, language and printer
    // address; the caller appends its own after them.
    QList<AttributIpp> a = ImprimantesReseau::operation("ipp://192.168.1.20:631/ipp/print");
    a << AttributIpp{0x42, "job-name", "Reçu"} << AttributIpp{0x44, "", "x"};
    // Version 1.1, operation 0x0002, request number 2, then 01, which opens the group of operation
    // attributes.
    QByteArray attendu = QByteArray::fromHex("0101" "0002" "00000002" "01");
    attendu += attribut(0x47, "attributes-charset", "utf-8");
    attendu += attribut(0x48, "attributes-natural-language", "fr");
    attendu += attribut(0x45, "printer-uri", "ipp://192.168.1.20:631/ipp/print");
    attendu += attribut(0x42, "job-name", "Re\xc3\xa7u");   // lengths count UTF-8 bytes
    attendu += attribut(0x44, "", "x");
    // Closes the attributes. Document data, when there is any, begins right after this byte.
    attendu += char(0x03);
    EXPECT_EQ(ImprimantesReseau::requete(0x0002, 2, a).toHex(), attendu.toHex());
    // Without attributes the group is not opened at all: the closing 03 follows the request number
    // directly, with no 01 between them.
    EXPECT_EQ(ImprimantesReseau::requete(0x000B, 0x01020304, {}).toHex(), QByteArray("0101000b010203040103"));
}

TEST_F(ClientIpp, AnswersAreReadAttributeByAttributeAndACutMessageKeepsWhatCameBefore)
{
    // The eight fixed bytes of an answer: version 1.1, status 0, request number 1. Most cases
    // append a group tag and attributes to them.
    const QByteArray tete = QByteArray::fromHex("0101" "0000" "00000001");
    struct Cas {
        const char* nom;
        QByteArray message;
        int statut;
        QHash<QString, QStringList> attributs;
    };
    // Values become text: fffffffb gives "-5", while an integer of two bytes instead of four gives
    // an empty text. A boolean with no byte reads as "false". A value of an unsupported kind is
    // dropped but its name is remembered, so the nameless "suite" lands under "printer-icc";
    // "vide" gets no entry at all. When the message is cut, the attribute being read is lost whole
    // and the earlier ones stay. Nothing after the end tag 03 is read.
    const QList<Cas> cas = {
        {"vide", QByteArray::fromHex("010100000000000203"), 0, {}},
        {"trois médias, deux sans nom",
         tete + "\x04" + attribut(0x44, "media-supported", "iso_a4_210x297mm") + attribut(0x44, "", "iso_a5_148x210mm") +
             attribut(0x44, "", "na_letter_8.5x11in") + "\x03",
         0, {{"media-supported", {"iso_a4_210x297mm", "iso_a5_148x210mm", "na_letter_8.5x11in"}}}},
        {"booléens", tete + "\x04" + attribut(0x22, "color-supported", "") + attribut(0x22, "", QByteArray(1, '\x01')) + "\x03", 0,
         {{"color-supported", {"false", "true"}}}},
        {"entiers et énumérations",
         tete + "\x04" + attribut(0x21, "a", QByteArray::fromHex("fffffffb")) + attribut(0x21, "b", QByteArray::fromHex("0001")) +
             attribut(0x23, "printer-state", QByteArray::fromHex("00000003")) + "\x03",
         0, {{"a", {"-5"}}, {"b", {""}}, {"printer-state", {"3"}}}},
        {"valeur hors bande sautée, son nom reste",
         tete + "\x04" + attribut(0x30, "printer-icc", "\x01\x02") + attribut(0x44, "", "suite") + attribut(0x13, "vide", "") + "\x03", 0,
         {{"printer-icc", {"suite"}}}},
        {"coupé au milieu d'une valeur",
         tete + "\x04" + attribut(0x41, "printer-info", "Bureau") + attribut(0x41, "printer-name", "Essai").chopped(2), 0,
         {{"printer-info", {"Bureau"}}}},
        {"coupé dans un nom", tete + "\x04" + attribut(0x41, "printer-info", "B") + "\x41\x00\x20pri", 0, {{"printer-info", {"B"}}}},
        {"refus", QByteArray::fromHex("0101040000000002") + "\x01" + attribut(0x41, "status-message", "Mauvais") + "\x03", 0x400,
         {{"status-message", {"Mauvais"}}}},
        {"arrêt à la fin des attributs", tete + "\x03" + attribut(0x41, "apres", "non"), 0, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const ReponseIpp r = ImprimantesReseau::lireReponse(c.message);
        EXPECT_EQ(r.statut, c.statut);
        EXPECT_EQ(r.attributs, c.attributs);
    }
    // Seven bytes is one short of the fixed part (two for the version, two for the status, four
    // for the request number). There is no status to return then, so this throws, unlike a cut
    // further on.
    try {
        ImprimantesReseau::lireReponse(QByteArray::fromHex("01010000000000"));
        FAIL() << "7 octets acceptés";
    } catch (const ErreurFormatIpp& e) {
        EXPECT_STREQ(e.what(), "Réponse IPP trop courte.");
    }
}

TEST_F(ClientIpp, PrintJobAnswersBecomeAcceptanceOrAFrenchReason)
{
    PairIpp pair;
    ASSERT_TRUE(pair.ecoute());
    surPort(pair.port());
    const QByteArray ok = PairIpp::reponseIpp(0);
    // The first chunk holds four bytes, which cuts the message inside its eight-byte fixed part.
    // The client must join the chunks before it decodes anything.
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nTransfer-Encoding: chunked\r\n\r\n" +
                               QByteArray::number(4, 16) + "\r\n" + ok.left(4) + "\r\n" + QByteArray::number(ok.size() - 4, 16) + "\r\n" +
                               ok.mid(4) + "\r\n0\r\n\r\n";
    // The interim 100 answer has to be skipped; the status that counts is in the second head.
    const QByteArray continuer = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(ok.size()) +
                                 "\r\n\r\n" + ok;
    // Nothing announces the size here, so the body ends when the connection closes. The refusal
    // code 0x0401 shows that the body was really read.
    const QByteArray sansLongueur = "HTTP/1.0 200 OK\r\nContent-Type: application/ipp\r\n\r\n" + PairIpp::reponseIpp(0x0401);
    struct Cas {
        const char* nom;
        PairIpp::Reponse reponse;
        std::optional<QString> attendu;   // nothing: accepted
        bool contient = false;
    };
    // IPP statuses up to 0x00FF are acceptance, even with substitutions; 0x0400 and above become a
    // refusal that quotes the code in lower-case hexadecimal without padding, so 0x040A reads
    // 0x40a. An HTTP error gives a general reason, its body ignored. A head cut short, or 4 body
    // bytes where 40 were announced, counts as a cut connection and not as an answer.
    const QList<Cas> cas = {
        {"succès nu (9 octets)", {200, QByteArray::fromHex("010100000000000203")}, std::nullopt},
        {"succès avec substitution", {200, PairIpp::reponseIpp(0x0001)}, std::nullopt},
        {"limite 0x00FF", {200, PairIpp::reponseIpp(0x00FF)}, std::nullopt},
        {"mauvaise requête", {200, PairIpp::reponseIpp(0x0400)}, QStringLiteral("L'imprimante a refusé le document (code IPP 0x400).")},
        {"format refusé", {200, PairIpp::reponseIpp(0x040A)}, QStringLiteral("L'imprimante a refusé le document (code IPP 0x40a).")},
        {"trop courte", {200, QByteArray::fromHex("01010000000000")}, QStringLiteral("Réponse IPP trop courte."), true},
        {"erreur HTTP", {500, "panne"}, QStringLiteral("L'imprimante n'a pas répondu.")},
        {"connexion coupée", {200, {}, true}, QStringLiteral("L'imprimante a coupé la connexion.")},
        {"réponse par morceaux", {200, {}, false, false, chunked}, std::nullopt},
        {"100 Continue d'abord", {200, {}, false, false, continuer}, std::nullopt},
        {"sans longueur, jusqu'à la fermeture", {200, {}, false, false, sansLongueur}, QStringLiteral("L'imprimante a refusé le document (code IPP 0x401).")},
        {"tête coupée", {200, {}, false, false, "HTTP/1.1 200 OK\r\nContent-Le"}, QStringLiteral("L'imprimante a coupé la connexion.")},
        {"corps coupé", {200, {}, false, false, "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n\x01\x01\x00\x00"},
         QStringLiteral("L'imprimante a coupé la connexion.")},
    };
    const QByteArray pdf = pdfExemple();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The answer is copied into the script, which therefore does not depend on the loop's
        // variable.
        pair.setScript([r = c.reponse](const PairIpp::Requete&) { return r; });
        const auto n = pair.requetes().size();
        const auto m = attendre(ImprimantesReseau::imprimerPdf(imprimantePdf(), pdf, "Reçu 7"));
        // The client returns a reason when printing failed and nothing when the printer accepted.
        if (!c.attendu) EXPECT_FALSE(m) << m->toStdString();
        else if (c.contient) EXPECT_TRUE(m && m->contains(*c.attendu)) << (m ? m->toStdString() : "accepté");
        else EXPECT_EQ(m, c.attendu);
        // Exactly one request per attempt: a silent retry could print the document twice.
        ASSERT_EQ(pair.requetes().size(), n + 1);
    }
    // What the printer received: the Print-Job message, then the PDF unchanged.
    const PairIpp::Requete r = pair.requetes().last();
    EXPECT_EQ(r.chemin, "/ipp/print");
    EXPECT_EQ(r.entetes.value("content-type"), "application/ipp");
    EXPECT_EQ(r.entetes.value("content-length").toInt(), r.corps.size());
    // The address written in the message names port 631 although the peer listens elsewhere: the
    // redirection changes where the client connects, not what it writes.
    QList<AttributIpp> a = ImprimantesReseau::operation("ipp://127.0.0.1:631/ipp/print");
    a << AttributIpp{0x42, "requesting-user-name", "ZOLT"} << AttributIpp{0x42, "job-name", "Reçu 7"}
      << AttributIpp{0x49, "document-format", "application/pdf"};
    // The document follows the message with no separator or length of its own, so the body is
    // their plain concatenation.
    EXPECT_EQ(r.corps, ImprimantesReseau::requete(0x0002, 2, a) + pdf);
}

TEST_F(ClientIpp, NothingIsSentToAPrinterWithoutPdfOrOutsideTheLoopbackDuringTests)
{
    PairIpp pair;
    surPort(pair.port());
    ImprimanteReseau sansPdf = imprimantePdf();
    // PDF is missing from the list, so the refusal is decided from the description alone.
    sansPdf.formats = {"application/octet-stream", "image/pwg-raster"};
    EXPECT_EQ(attendre(ImprimantesReseau::imprimerPdf(sansPdf, pdfExemple(), "x")), "Cette imprimante n'accepte pas le PDF en direct.");
    ImprimanteReseau lointaine = imprimantePdf();
    // The network setting of the tests is limited to the loopback, and the reason names the
    // address that was turned down.
    lointaine.adresseIp = "192.168.1.20";
    const auto m = attendre(ImprimantesReseau::imprimerPdf(lointaine, pdfExemple(), "x"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->contains("192.168.1.20"));
    ImprimanteReseau nom = imprimantePdf();
    // A host name is refused as well, even though it is not a numeric address outside the
    // loopback.
    nom.adresseIp = "imprimante.local";
    EXPECT_TRUE(attendre(ImprimantesReseau::imprimerPdf(nom, pdfExemple(), "x")).has_value());
    // Checked before the next call, so the single request counted at the end can only be the one
    // sent to the root.
    EXPECT_TRUE(pair.requetes().isEmpty());

    // An empty resource path posts to the root.
    attendre(ImprimantesReseau::imprimerPdf(imprimantePdf(""), pdfExemple(), "x"));
    ASSERT_EQ(pair.requetes().size(), 1);
    EXPECT_EQ(pair.requetes().first().chemin, "/");
}

TEST_F(ClientIpp, APrinterThatStaysSilentEndsTheExchangeAfterTheDelay)
{
    PairIpp pair;
    surPort(pair.port());
    // The last flag makes the peer take the request and say nothing, so only the 300 ms given
    // below can end the exchange.
    pair.setScript([](const PairIpp::Requete&) { return PairIpp::Reponse{200, {}, false, true}; });
    try {
        attendre(ImprimantesReseau::_poster("127.0.0.1", "ipp/print", "x", std::chrono::milliseconds(300)));
        FAIL() << "pas d'erreur";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "L'imprimante ne répond pas (délai dépassé).");
    }
    // A refused connection is an error too.
    surPort(portLibre());
    EXPECT_THROW(attendre(ImprimantesReseau::_poster("127.0.0.1", "ipp/print", "x")), std::runtime_error);
}

// Anything on the local network may answer on port 631: sizes beyond what a printer sends, and
// answers that never end, are refused, and no answer holds the exchange past its deadline.
TEST_F(ClientIpp, OversizedOrEndlessAnswersAreRefusedWithinTheDeadline)
{
    PairIpp pair;
    surPort(pair.port());
    // The status line alone: the cases add their own headers and the blank line that ends them, or
    // leave it out on purpose.
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    // 64 x 1024 = 65,536 bytes, which is 10000 in hexadecimal, the chunk size announced in the
    // endless chunks case.
    const QByteArray flot(64 * 1024, 'x');
    const QString tropLongue = QStringLiteral("Réponse de l'imprimante trop longue.");
    const QString delai = QStringLiteral("L'imprimante ne répond pas (délai dépassé).");
    struct Cas {
        const char* nom;
        QByteArray tete;
        QByteArray repete;   // sent again and again, every periodeMs
        int periodeMs;
        QString message;
    };
    // In the first case one byte comes every 20 ms, about 30 within the 600 ms delay, so the
    // refusal must rest on the announced size and not on what arrived. An endless header line,
    // endless chunks and a stream without length announce no total: there the client has to count
    // as it reads. In the last case 100,000 bytes at 50 ms would take 5,000 seconds, and no single
    // wait reaches the delay, so only a limit on the whole exchange stops it.
    const QList<Cas> cas = {
        {"morceau de taille 7ffffffffffffff0", ok + "Transfer-Encoding: chunked\r\n\r\n7ffffffffffffff0\r\n", "x", 20, tropLongue},
        {"longueur démesurée puis flot continu", ok + "Content-Length: 99999999999\r\n\r\n", flot, 2, tropLongue},
        {"ligne d'en-tête sans fin", ok + "X-Sans-Fin: ", flot, 2, tropLongue},
        {"morceaux sans fin", ok + "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + flot + "\r\n", 2, tropLongue},
        {"flot sans longueur", ok + "\r\n", flot, 2, tropLongue},
        {"un octet toutes les 50 ms", ok + "Content-Length: 100000\r\n\r\n", "x", 50, delai},
    };
    // Twelve times the 50 ms between two slow bytes, so silence between bytes cannot be what ends
    // that case. The bound checked below is 10 x 2 x 600 = 12,000 ms.
    constexpr auto attente = std::chrono::milliseconds(600);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The case is captured by reference, which holds because the list outlives the exchange
        // and the script is replaced on the next turn.
        pair.setScript([&c](const PairIpp::Requete&) {
            PairIpp::Reponse r;
            r.brut = c.tete;
            r.repete = c.repete;
            r.periodeMs = c.periodeMs;
            return r;
        });
        QElapsedTimer chrono;
        chrono.start();
        try {
            attendre(ImprimantesReseau::_poster("127.0.0.1", "ipp/print", "x", attente));
            ADD_FAILURE() << "réponse acceptée";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.message);
        }
        // The deadline is twice the delay. Ten times it leaves a loaded machine its room, where
        // the slow answer waited for to its end would last more than an hour.
        EXPECT_LT(chrono.elapsed(), 10 * 2 * attente.count());
    }
    // The same through Print-Job: a reason, never a hang.
    pair.setScript([&](const PairIpp::Requete&) {
        PairIpp::Reponse r;
        r.brut = ok + "Transfer-Encoding: chunked\r\n\r\n7ffffffffffffff0\r\n";
        r.repete = "x";
        r.periodeMs = 20;
        return r;
    });
    // Where the lower call throws, printing returns the same text as its reason.
    EXPECT_EQ(attendre(ImprimantesReseau::imprimerPdf(imprimantePdf(), pdfExemple(), "Reçu 8")), tropLongue);
}

TEST_F(ClientIpp, ARealPrinterReceivesTheIdenticalPdfWithTheJobAttributes)
{
    ImprimanteIpp ipp;
    ASSERT_TRUE(ipp.demarree()) << ipp.erreur().toStdString();
    surPort(ipp.port());
    const QByteArray pdf = pdfExemple();
    EXPECT_FALSE(attendre(ImprimantesReseau::imprimerPdf(imprimantePdf(), pdf, "Reçu 7")));
    // The job's file and its attributes are both awaited, for up to 10 seconds, since the printer
    // is a separate process and the file may be there before the attributes are.
    ASSERT_TRUE(attendreQue([&] { return ipp.travaux().size() == 1 && !ipp.attributs(ipp.travaux().first()).isEmpty(); }, 10000));
    QFile recu(ipp.travaux().first());
    ASSERT_TRUE(recu.open(QIODevice::ReadOnly));
    // Compared whole: the client must neither convert nor wrap the document.
    EXPECT_EQ(recu.readAll(), pdf);
    const auto a = ipp.attributs(ipp.travaux().first());
    EXPECT_EQ(a.value("IPP_JOB_NAME"), "Reçu 7");
    EXPECT_EQ(a.value("IPP_JOB_ORIGINATING_USER_NAME"), "ZOLT");
    EXPECT_EQ(a.value("IPP_DOCUMENT_FORMAT_SUPPLIED"), "application/pdf");
    EXPECT_EQ(a.value("IPP_JOB_PRINTER_URI"), "ipp://127.0.0.1:631/ipp/print");

    // And it says what it is.
    const auto i = attendre(ImprimantesReseau::interroger("127.0.0.1"));
    // The description is built from the printer's own answers, not from the one used for printing
    // above.
    ASSERT_TRUE(i);
    EXPECT_EQ(i->adresseIp, "127.0.0.1");
    EXPECT_TRUE(i->ipp);
    EXPECT_FALSE(i->port9100);
    EXPECT_EQ(i->chemin, "ipp/print");
    EXPECT_EQ(i->modele, "Tarvix Bureau 200");
    EXPECT_EQ(i->nomImprimante, "Essai");
    EXPECT_TRUE(i->pdfDirect());
    EXPECT_EQ(i->formatsBureau(), QStringList{"A4"});
    EXPECT_FALSE(i->couleur);
    EXPECT_EQ(i->libelle(), "Tarvix Bureau 200");
    EXPECT_EQ(i->uri(), "ipp://127.0.0.1:631/ipp/print");
}

TEST_F(ClientIpp, AQueryTriesIppPrintThenIppThenTheRootAndBuildsTheSameRequestEachTime)
{
    PairIpp pair;
    surPort(pair.port());
    pair.setScript([](const PairIpp::Requete& r) {
        // Only the root answers, which forces the client through its whole list of paths.
        if (r.chemin != "/") return PairIpp::Reponse{404, "introuvable"};
        // The model and the information text are present but empty, so the printer's name has to
        // serve for both. The formats contain no PDF, and the media are given out of order: A5,
        // A3, A4.
        QByteArray a = attribut(0x41, "printer-make-and-model", "") + attribut(0x42, "printer-name", "Salle 2") +
                       attribut(0x41, "printer-info", "") + attribut(0x49, "document-format-supported", "image/urf") +
                       attribut(0x44, "media-supported", "iso_a5_148x210mm") + attribut(0x44, "", "iso_a3_297x420mm") +
                       attribut(0x44, "", "iso_a4_210x297mm") + attribut(0x22, "color-supported", "\x01");
        return PairIpp::Reponse{200, PairIpp::reponseIpp(0, a)};
    });
    const auto i = attendre(ImprimantesReseau::interroger("127.0.0.1"));
    ASSERT_TRUE(i);
    EXPECT_EQ(i->chemin, "");
    // With an empty path the address built from the description still ends in ipp/print, whereas
    // the query itself was sent to the root under its own address.
    EXPECT_EQ(i->uri(), "ipp://127.0.0.1:631/ipp/print");
    EXPECT_EQ(i->nomImprimante, "Salle 2");   // empty printer-info: the name
    EXPECT_EQ(i->libelle(), "Salle 2");
    // The sizes come back sorted, not in the printer's order.
    EXPECT_EQ(i->formatsBureau(), (QStringList{"A3", "A4", "A5"}));
    EXPECT_TRUE(i->couleur);
    EXPECT_FALSE(i->pdfDirect());
    const auto r = pair.requetes();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].chemin, "/ipp/print");
    EXPECT_EQ(r[1].chemin, "/ipp");
    // The address inside the message follows the path being tried, here the root; the request
    // number stays 1 on this third attempt.
    QList<AttributIpp> a = ImprimantesReseau::operation("ipp://127.0.0.1:631/");
    a << AttributIpp{0x44, "requested-attributes", "printer-make-and-model"};
    // Only the first value carries the attribute's name. The others are sent with an empty one,
    // which makes them further values of the same attribute.
    for (const char* v : {"printer-name", "printer-info", "document-format-supported", "media-supported", "color-supported"})
        a << AttributIpp{0x44, "", v};
    EXPECT_EQ(r[2].corps.toHex(), ImprimantesReseau::requete(0x000B, 1, a).toHex());

    // A printer that refuses the query everywhere (status 0x0100 or more) is no printer.
    pair.setScript([](const PairIpp::Requete&) { return PairIpp::Reponse{200, PairIpp::reponseIpp(0x0100)}; });
    // The HTTP status was 200 on the three paths, so it is the IPP status that decides whether a
    // printer was found.
    EXPECT_FALSE(attendre(ImprimantesReseau::interroger("127.0.0.1")));
}
