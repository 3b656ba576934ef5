#pragma once
#include "components/ecran_module.h"
#include "transport/transport_service.h"
#include <QDate>
#include <QMap>
#include <qcoro/qcorotask.h>

class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zolt {

// One trip as the journal shows it: its row and its money per currency.
struct CourseJournal {
    QString numero, destination, chauffeur, bus, devise, dateDepart, dateRetour, statut = QStringLiteral("en_cours");
    double kmDepart = 0, kmRetour = 0;
    QMap<QString, double> recettes, depenses;
    static CourseJournal depuisLigne(const QVariantMap& l);
    QStringList devises() const;   // revenue's and expenses' currencies, in text order
};

struct TotauxJournal {
    double recettes = 0, depenses = 0;
};

namespace transport {
// The branch's trips opened within the period, newest first, with their revenue and expenses.
QCoro::Task<QList<CourseJournal>> journalCourses(Contexte c, QDate debut, QDate fin);
QMap<QString, TotauxJournal> totaux(const QList<CourseJournal>& courses);
// The period of a key ("jour", "semaine", "mois") around the day given.
QPair<QDate, QDate> periodePour(const QString& cle, const QDate& aujourdhui);
QString kilometres(double km);
QString dateHeureCourte(const QString& stocke);
QByteArray rapportJournal(const QList<CourseJournal>& courses, const QString& entreprise, const QDate& debut, const QDate& fin);
}

// The trips of a period with what each earned and cost per currency, their totals and a PDF.
class JournalCourseScreen : public EcranModule {
    Q_OBJECT
public:
    explicit JournalCourseScreen(QWidget* parent = nullptr);

    void _appliquerPeriode(const QString& cle);
    void setPeriode(const QDate& debut, const QDate& fin);
    QCoro::Task<> _charger();
    QCoro::Task<> _exporterPdf();

    const QList<CourseJournal>& courses() const { return _courses; }
    bool chargement() const { return _chargement; }
    QString ligneperiode() const;
    QDate debut() const { return _debut; }
    QDate fin() const { return _fin; }

private:
    void afficher();
    QWidget* carte(const CourseJournal& c, QWidget* parent) const;
    QString _cle = QStringLiteral("jour");
    QDate _debut, _fin;
    bool _chargement = true;
    QString _erreur;
    QList<CourseJournal> _courses;
    QLabel *_periode, *_message;
    QStackedWidget* _pile;
    QWidget* _cartes;
    QVBoxLayout* _lignesCartes;
    QWidget* _pied;
    QToolButton* _pdf;
    QButtonGroup* _puces;
};
}
