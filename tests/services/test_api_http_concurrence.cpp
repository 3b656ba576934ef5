// Two reads under way at once when the connection is cut: the retry of one on a new client must
// not leave the other waiting for ever.
#include "fixture.h"
#include "serveur_demo.h"
#include "services/api_http.h"
#include <QElapsedTimer>

namespace zolt::test {
namespace {

class LecturesSimultanees : public ZoltTest {};

TEST_F(LecturesSimultanees, UneCoupureRelanceSansAbandonnerLaLectureVoisine)
{
    serveur().forcer("/zolt/mob/lecture.php", demo::Reponse::coupure());
    std::optional<ReponseApi> a, b;
    auto lire = [](std::optional<ReponseApi>& sortie) -> QCoro::Task<> {
        sortie = co_await ApiHttp::instance().postLecture("/zolt/mob/lecture.php", champsDe("n", "1"), std::chrono::seconds(8));
    };
    QElapsedTimer chrono;
    chrono.start();
    executerEnBoucle(lire(a), [](std::exception_ptr) {});
    executerEnBoucle(lire(b), [](std::exception_ptr) {});
    ASSERT_TRUE(attendreQue([&] { return a && b; }, 20000)) << "une lecture n'a jamais fini";
    EXPECT_FALSE(a->ok);
    EXPECT_FALSE(b->ok);
    EXPECT_FALSE(a->erreur.isEmpty());
    EXPECT_FALSE(b->erreur.isEmpty());
    // Both end on the cut itself, well before their deadline.
    EXPECT_LT(chrono.elapsed(), 8000);
    // And the client still answers afterwards.
    serveur().nePlusForcer("/zolt/mob/lecture.php");
    serveur().forcer("/zolt/mob/lecture.php", demo::Reponse::json({{"status", "success"}}));
    const ReponseApi c = attendre(ApiHttp::instance().postLecture("/zolt/mob/lecture.php", champsDe("n", "2"), std::chrono::seconds(8)));
    EXPECT_TRUE(c.succes());
}
}
}
