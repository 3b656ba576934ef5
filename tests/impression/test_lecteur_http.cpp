// The printer client's HTTP reader on its own: answers as they arrive, whole or byte by byte, and
// the limits that keep a hostile peer from growing memory or overflowing a size.
#include "impression/lecteur_http.h"
#include <gtest/gtest.h>

using namespace zolt;

namespace {
using Etat = LecteurHttp::Etat;

// What the reader shows once feeding stops. The defaults let a table row leave out its last
// members: {Etat::complet, 200, "abcde"} expects an empty error text, and that text is compared
// for every row.
struct Aboutissement {
    Etat etat;
    int statut = 0;
    QByteArray corps;
    QString erreur;
};

// Feeds the answer in pieces of `pas` bytes (0: all at once), then ends the connection when
// the reader still waits and `fermer` is set.
Aboutissement lire(const QByteArray& reponse, qsizetype pas, bool fermer, LecteurHttp::Limites limites)
{
    LecteurHttp l(limites);
    // The lower bound of 1 keeps the step positive even for an empty answer.
    const qsizetype taille = pas > 0 ? pas : std::max<qsizetype>(1, reponse.size());
    // Feeding stops as soon as the state is no longer aSuivre, so bytes behind the end reach the
    // reader only when they share a piece with it. mid() shortens the last piece when fewer than
    // `taille` bytes remain.
    for (qsizetype i = 0; i < reponse.size() && l.etat() == Etat::aSuivre; i += taille) l.ajouter(reponse.mid(i, taille));
    if (fermer) l.finDeConnexion();
    return {l.etat(), l.statut(), l.corps(), l.erreur()};
}
}

TEST(LecteurHttp, AnswersAreReadTheSameWhetherTheyArriveWholeOrByteByByte)
{
    // In order: 128 bytes of head, 16 of body, 16 for a chunk's size line. The rows below are
    // built around these numbers.
    const LecteurHttp::Limites limites{128, 16, 16};
    // Three kinds of refusal are told apart: a limit exceeded, a syntax that cannot be read, and a
    // connection that ends before the answer does.
    const QString tropLong = LecteurHttp::messageTropLong();
    const QString illisible = LecteurHttp::messageIllisible();
    const QString coupe = LecteurHttp::messageCoupe();
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    struct Cas {
        const char* nom;
        QByteArray reponse;
        bool fermer;
        Aboutissement attendu;
    };
    // Sizes are refused on their announced value, before the data comes. Chunks count together: 9
    // + 8 = 17 passes 16 though each one fits. 7ffffffffffffff0 still fits a signed 64-bit size,
    // the longer row of f does not, and both must end as too long rather than wrap. Interim
    // answers share the head's limit: eight of 25 bytes make 200, over 128. A 404 completes
    // whatever length it announces, since its body is not read.
    const QList<Cas> cas = {
        {"longueur", ok + "Content-Length: 5\r\n\r\nabcdeEXTRA", false, {Etat::complet, 200, "abcde"}},
        {"longueur nulle", ok + "Content-Length: 0\r\n\r\n", false, {Etat::complet, 200, ""}},
        {"morceaux, extensions et zéros en tête", ok + "Transfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\n0002\r\nde\r\n0\r\n\r\n", false,
         {Etat::complet, 200, "abcde"}},
        {"jusqu'à la fermeture", "HTTP/1.0 200 OK\r\n\r\nabc", true, {Etat::complet, 200, "abc"}},
        {"réponses intermédiaires d'abord", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nok", false,
         {Etat::complet, 200, "ok"}},
        {"autre statut : le corps n'est pas lu", "HTTP/1.1 404 Introuvable\r\nContent-Length: 999999999999\r\n\r\n", false,
         {Etat::complet, 404, ""}},
        {"corps exactement à la limite", ok + "Content-Length: 16\r\n\r\n" + QByteArray(16, 'x'), false, {Etat::complet, 200, QByteArray(16, 'x')}},
        {"longueur au-delà de la limite", ok + "Content-Length: 17\r\n\r\n", false, {Etat::erreur, 0, {}, tropLong}},
        {"longueur à vingt chiffres", ok + "Content-Length: 99999999999999999999\r\n\r\n", false, {Etat::erreur, 0, {}, tropLong}},
        {"longueurs contradictoires", ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc", false, {Etat::erreur, 0, {}, illisible}},
        {"longueur négative", ok + "Content-Length: -1\r\n\r\n", false, {Etat::erreur, 0, {}, illisible}},
        {"morceau démesuré", ok + "Transfer-Encoding: chunked\r\n\r\n7ffffffffffffff0\r\n", false, {Etat::erreur, 0, {}, tropLong}},
        {"morceau à dépassement de 64 bits", ok + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", false,
         {Etat::erreur, 0, {}, tropLong}},
        {"morceaux qui dépassent ensemble", ok + "Transfer-Encoding: chunked\r\n\r\n9\r\n123456789\r\n8\r\n12345678\r\n", false,
         {Etat::erreur, 0, {}, tropLong}},
        {"ligne de taille sans fin", ok + "Transfer-Encoding: chunked\r\n\r\n1;" + QByteArray(40, 'e'), false, {Etat::erreur, 0, {}, tropLong}},
        {"taille illisible", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false, {Etat::erreur, 0, {}, illisible}},
        {"morceau mal terminé", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nabXY", false, {Etat::erreur, 0, {}, illisible}},
        {"en-tête sans fin", ok + "X-Long: " + QByteArray(200, 'a'), false, {Etat::erreur, 0, {}, tropLong}},
        {"réponses intermédiaires sans fin", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(8), false, {Etat::erreur, 0, {}, tropLong}},
        {"flot sans longueur au-delà de la limite", "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(17, 'x'), false, {Etat::erreur, 0, {}, tropLong}},
        {"ligne d'état illisible", "SSH-2.0-OpenSSH\r\n\r\n", false, {Etat::erreur, 0, {}, illisible}},
        {"statut à quatre chiffres", "HTTP/1.1 2000 OK\r\n\r\n", false, {Etat::erreur, 0, {}, illisible}},
        {"tête coupée", "HTTP/1.1 200 OK\r\nContent-Le", true, {Etat::erreur, 0, {}, coupe}},
        {"corps coupé", ok + "Content-Length: 9\r\n\r\nabc", true, {Etat::erreur, 0, {}, coupe}},
        {"morceaux coupés", ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nab", true, {Etat::erreur, 0, {}, coupe}},
    };
    for (const auto& c : cas) {
        // Each row runs whole, byte by byte and in sevens; the last cuts line ends and numbers at
        // shifting places. The expected result is the same for the three.
        for (const qsizetype pas : {qsizetype(0), qsizetype(1), qsizetype(7)}) {
            SCOPED_TRACE(std::string(c.nom) + " / pas " + std::to_string(pas));
            const Aboutissement r = lire(c.reponse, pas, c.fermer, limites);
            EXPECT_EQ(r.etat, c.attendu.etat);
            EXPECT_EQ(r.erreur, c.attendu.erreur);
            // A refused answer is judged by its state and message only; the 0 and the empty body
            // in those rows are not compared.
            if (c.attendu.etat != Etat::complet) continue;
            EXPECT_EQ(r.statut, c.attendu.statut);
            EXPECT_EQ(r.corps, c.attendu.corps);
        }
    }
}

// Both final states hold: once complete or refused, neither more bytes nor the closing may alter
// what was read.
TEST(LecteurHttp, BytesAfterTheEndAndAClosingAfterItChangeNothing)
{
    LecteurHttp l;
    EXPECT_EQ(l.ajouter("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), Etat::complet);
    // A whole second answer with another status: had the reader started again, statut() would give
    // 500 below.
    EXPECT_EQ(l.ajouter("HTTP/1.1 500 Non\r\n\r\n"), Etat::complet);
    EXPECT_EQ(l.finDeConnexion(), Etat::complet);
    EXPECT_EQ(l.statut(), 200);
    EXPECT_EQ(l.corps(), "ok");

    // The body limit here is 4, so an announced length of 5 is refused as soon as the head ends,
    // before one body byte has come.
    LecteurHttp refuse(LecteurHttp::Limites{64, 4, 8});
    EXPECT_EQ(refuse.ajouter("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"), Etat::erreur);
    // These five bytes would complete the announced body, yet the refusal stands and none of them
    // is kept.
    EXPECT_EQ(refuse.ajouter("abcde"), Etat::erreur);
    EXPECT_TRUE(refuse.corps().isEmpty());
}
