#include "ventes/ecritures_ventes.h"
#include "components/annonce.h"
#include "services/ecriture_longue.h"
#include "services/journal_attente.h"
#include <QCoreApplication>

namespace zolt {

EcrituresVentes& EcrituresVentes::instance()
{
    static EcrituresVentes* s = new EcrituresVentes;   // lives until the process ends
    return *s;
}

EcrituresVentes::EcrituresVentes()
{
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

QCoro::Task<QJsonValue> EcrituresVentes::ecrire(QString genre, QJsonObject donnees)
{
    EcrituresVentes& s = instance();
    // The till's usual case: nothing kept, no disk flush of its own.
    if (s._attente.isEmpty() && !EcritureLongue::enCours()) co_return JournalAttente::appliquer(genre, donnees);
    // On disk before the status line says it will be made; a write that could not be kept is
    // refused now, while the cashier still sees it.
    const JournalAttente::Entree entree = JournalAttente::garder(genre, donnees);
    const quint64 ticket = ++s._dernier;
    s._attente.append(ticket);
    emit s.attenteChangee(int(s._attente.size()));
    while (s._attente.first() != ticket) co_await s._reveils.attendre();
    // First in line: it waits for the long write's end among the program's other writers, in the
    // order they asked (a screen's save asked after it goes after it).
    co_await EcritureLongue::attendreFin();
    // This write's turn: the next one goes after it, whether it was made or failed.
    struct Suivante {
        EcrituresVentes& s;
        ~Suivante()
        {
            s._attente.removeFirst();
            emit s.attenteChangee(int(s._attente.size()));
            s._reveils.reveiller();
        }
    } suivante{s};
    co_return JournalAttente::appliquer(entree);
}

QCoro::Task<> EcrituresVentes::attendreLesPrecedentes()
{
    EcrituresVentes& s = instance();
    if (s._attente.isEmpty()) co_return;
    const quint64 derniere = s._attente.last();
    while (!s._attente.isEmpty() && s._attente.first() <= derniere) co_await s._reveils.attendre();
}

QString EcrituresVentes::texteAttente(int n)
{
    if (n <= 0) return {};
    if (n == 1) return QStringLiteral("Un autre enregistrement est en cours : votre opération sera enregistrée dès sa fin.");
    return QStringLiteral("Un autre enregistrement est en cours : vos %1 opérations seront enregistrées dès sa fin, dans l'ordre.").arg(n);
}

EtatEcrituresVentes::EtatEcrituresVentes(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("attenteEnregistrement"));
    setAccessibleDescription(QStringLiteral("État de l'enregistrement"));
    setWordWrap(true);
    setStyleSheet(QStringLiteral("QLabel#attenteEnregistrement{background:#FFF3E0;color:#7A3E00;border:1px solid #FFB74D;border-radius:6px;padding:6px;}"));
    // Spoken by the screen reader as it shows, and again when the count of what waits changes.
    rendreAnnonce(this);
    connect(&EcrituresVentes::instance(), &EcrituresVentes::attenteChangee, this, &EtatEcrituresVentes::suivre);
    suivre(EcrituresVentes::enAttente());
}

void EtatEcrituresVentes::suivre(int enAttente)
{
    const QString texte = EcrituresVentes::texteAttente(enAttente);
    // Shown, it is spoken; already shown, its new count is spoken.
    const bool redire = isVisible() && enAttente > 0 && texte != text();
    setText(texte);
    setVisible(enAttente > 0);
    if (redire) annoncer(this);
}
}
