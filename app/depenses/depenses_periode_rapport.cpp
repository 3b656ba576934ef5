// The expenses screen's report: its period dialog, then the PDF and what to do with it.
#include "depenses/depenses.h"
#include "depenses/depenses_rapport.h"
#include "depenses/formulaire_depense.h"
#include "impression/options_rapport.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

// The screen can be destroyed while the dialog is open, so the guarded pointer is tested before
// any member is used. A dismissed dialog, or a map lacking either bound, ends here without a
// report.
QCoro::Task<> DepensesScreen::_rapport()
{
    QPointer<DepensesScreen> moi(this);
    const auto periode = co_await _selectDateRange();
    if (!moi || !periode || !periode->contains(QStringLiteral("startDate")) || !periode->contains(QStringLiteral("endDate"))) co_return;
    co_await _openDepensesReport(periode->value(QStringLiteral("startDate")), periode->value(QStringLiteral("endDate")));
}

QCoro::Task<std::optional<QMap<QString, QDate>>> DepensesScreen::_selectDateRange()
{
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogueTitre(this, QStringLiteral("dialogueRapport"), QStringLiteral("Rapport des dépenses"), &l);
    // Both ends start at the current moment.
    auto bornes = std::make_shared<QPair<QDate, QDate>>(Horloge::maintenant().date(), Horloge::maintenant().date());
    auto* periode = new QLabel(d);
    periode->setObjectName(QStringLiteral("periodeRapport"));
    // The bounds sit in a shared pair because the click handlers and the range task change them
    // while this function is suspended, and the result is read from them after the dialog closes.
    // Whoever changes them calls montrer() to refresh the label.
    const auto montrer = [periode, bornes] {
        periode->setText(bornes->first.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  →  ") +
                         bornes->second.toString(QStringLiteral("dd/MM/yyyy")));
    };
    auto* chipsLigne = new QHBoxLayout;
    const QList<QPair<QString, QString>> rapides{{QStringLiteral("today"), QStringLiteral("Aujourd'hui")},
                                                 {QStringLiteral("week"), QStringLiteral("Semaine")},
                                                 {QStringLiteral("month"), QStringLiteral("Mois")},
                                                 {QStringLiteral("year"), QStringLiteral("Année")}};
    for (const auto& [cle, libelle] : rapides) {
        auto* b = new QPushButton(libelle, d);
        b->setObjectName(QStringLiteral("rapport_") + cle);
        chipsLigne->addWidget(b);
        // The key is copied because the handler runs after the loop variable is gone. The day is
        // read again on each click, so a dialog left open past midnight uses the new one. These
        // periods end today; the week starts on Monday: on a Thursday dayOfWeek() is 4, so it goes
        // back 3 days.
        QObject::connect(b, &QPushButton::clicked, d, [cle = cle, bornes, montrer] {
            const QDate jour = Horloge::maintenant().date();
            bornes->second = jour;
            if (cle == QLatin1String("today")) bornes->first = jour;
            else if (cle == QLatin1String("week")) bornes->first = jour.addDays(-(jour.dayOfWeek() - 1));
            else if (cle == QLatin1String("month")) bornes->first = QDate(jour.year(), jour.month(), 1);
            else bornes->first = QDate(jour.year(), 1, 1);
            montrer();
        });
    }
    l->addLayout(chipsLigne);
    auto* plage = new QPushButton(QStringLiteral("Choisir une plage"), d);
    plage->setObjectName(QStringLiteral("choisirPlage"));
    QObject::connect(plage, &QPushButton::clicked, d, [d, bornes, montrer] {
        // The coroutine takes what it needs as parameters, which live in its frame; captures would
        // die with this local lambda when the click handler returns. The dialog may vanish during
        // the choice, hence the test before the label is touched; an empty choice leaves the
        // bounds unchanged.
        auto tache = [](QPointer<QDialog> dlg, std::shared_ptr<QPair<QDate, QDate>> b, std::function<void()> m) -> QCoro::Task<> {
            const auto p = co_await choisirPlage(dlg, b->first, b->second, QDate(3100, 1, 1));
            if (!dlg || !p) co_return;
            *b = *p;
            m();
        };
        tache(d, bornes, montrer);
    });
    l->addWidget(plage);
    l->addWidget(periode);
    montrer();
    QPushButton* generer = boutonsDialogue(d, l, QStringLiteral("Générer"));
    QObject::connect(generer, &QPushButton::clicked, d, &QDialog::accept);
    // The dialog can already be gone when the wait ends, so its deletion goes through this guard.
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    if (r != QDialog::Accepted) co_return std::nullopt;
    QMap<QString, QDate> resultat;
    resultat.insert(QStringLiteral("startDate"), bornes->first);
    resultat.insert(QStringLiteral("endDate"), bornes->second);
    co_return resultat;
}

QCoro::Task<> DepensesScreen::_openDepensesReport(QDate debut, QDate fin)
{
    QPointer<DepensesScreen> moi(this);
    const auto& p = prefs();
    depenses::EnteteRapport e;
    e.entreprise = p.texte(QStringLiteral("entreprise"));
    e.adresse = p.texte(QStringLiteral("adresse"));
    e.telephone = p.texte(QStringLiteral("telephone"));
    e.agent = p.texte(QStringLiteral("nom"));
    // An empty branch identifier means all branches; a branch without a name takes the one in the
    // preferences.
    e.succursale = _idSucChoisie.isEmpty() ? QStringLiteral("Toutes les succursales")
                                           : (_nomSucChoisie.isEmpty() ? p.texte(QStringLiteral("nomsuccursale")) : _nomSucChoisie);
    e.generation = depenses::momentGeneration();
    e.periode = debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") + fin.toString(QStringLiteral("dd/MM/yyyy"));
    // Copied before the waits: the same identifier must decide both which rows are loaded and
    // whether the PDF has a branch column, even if the screen's choice changes meanwhile.
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = _idSucChoisie;
    QByteArray pdf;
    // Covers drawing as well as loading, since rapportDepenses throws on an unreadable date. A
    // standard exception is logged and no PDF is offered.
    try {
        Lignes lignes;
        if (_ctx.enLigne) {
            lignes = co_await depenses::lignesRapportDistantes(idm, idSuc, debut, fin);
        } else {
            co_await bdd().database();
            lignes = depenses::lignesRapportDepenses(idm, idSuc, debut, fin);
        }
        pdf = depenses::rapportDepenses(e, lignes, idSuc.isEmpty());
    } catch (const std::exception& ex) {
        journal(QStringLiteral("Erreur rapport dépenses: ") + QString::fromUtf8(ex.what()));
        co_return;
    }
    // After the waits above only locals are used; from here the screen itself is needed.
    if (!moi) co_return;
    co_await proposerRapportPdf(this, pdf, QStringLiteral("rapport_depenses"));
}
}
