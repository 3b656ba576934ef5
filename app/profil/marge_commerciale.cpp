/*
 * Recalculates the sale prices of a branch from one margin, once an administrator password has
 * been checked. confirmerMarge opens the dialog and waits for it to finish; the confirm button
 * starts lancerConfirmation, which checks the password, runs the update and leaves the outcome in
 * a Confirmation that both coroutines share. The outcome has to be stored before the dialog is
 * accepted, since confirmerMarge reads it right after. lancerConfirmation tests the dialog again
 * after each wait, because the event loop runs meanwhile and the dialog may be gone.
 */
#include "profil/marge_commerciale.h"
#include "components/barre_message.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/mot_de_passe.h"
#include "services/travail_en_fond.h"
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace zolt {

std::optional<double> MargeCommerciale::lireMarge(const QString& texte)
{
    // The first alternative needs a digit before the point and the second does not, so "12.5 %"
    // gives 12.5 and ".5" gives 0.5. Both need a digit, so an empty text never matches.
    static const QRegularExpression motif(QStringLiteral("([0-9]+\\.?[0-9]*|[0-9]*\\.?[0-9]+)"));
    const auto m = motif.match(texte);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// Reads the stored hashes on the calling thread, then compares them on a worker that holds its own
// copies of the hashes and the password. One match is enough; without an administrator row for idm
// the list is empty and the answer is false.
QCoro::Task<bool> MargeCommerciale::verifierMotDePasseAdmin(QString idm, QString mdp)
{
    QStringList empreintes;
    const Lignes admins = DatabaseService::instance().rawQuery(
        QStringLiteral("SELECT mdp FROM login WHERE role = 'Admin' AND idm = ?"), {idm});
    for (const auto& l : admins) empreintes.append(l.value(QStringLiteral("mdp")).toString());
    // Argon2id is slow on purpose: checked on a worker so that the window keeps answering.
    QFuture<bool> verification = QtConcurrent::run(poolTravauxCourts(), [empreintes, mdp] {
        for (const QString& e : empreintes)
            if (MotDePasse::verifier(mdp, e)) return true;
        return false;
    });
    const bool bon = co_await verification;
    co_return bon;
}

// Reads the products once, then writes them in batches: 250 products make groups of 100, 100 and
// 50 with two pauses. The new price comes from pa and never from the old pv, so a second run with
// the same margin after a failure gives the groups already written the same price again. base must
// stay valid until the task ends, since it is used after each pause.
QCoro::Task<MargeCommerciale::Bilan> MargeCommerciale::appliquer(DatabaseService* base, QString idm, QString idsuc, double marge)
{
    Bilan b;
    QElapsedTimer chrono;
    chrono.start();
    const Lignes produits = base->rawQuery(
        QStringLiteral("SELECT id, pa, qte FROM produits WHERE idm = ? AND id_suc = ? AND status = 0"), {idm, idsuc});
    b.travailNs = chrono.nsecsElapsed();
    if (produits.isEmpty()) {
        // Set only when the query returns no row. If products exist but all are skipped for their
        // price, this stays false and misAJour is 0.
        b.aucunProduit = true;
        co_return b;
    }
    const QString chemin = base->db().chemin();
    // The update paces its own copies of the write-ahead log between its groups; the connection
    // starts none of its own meanwhile, whatever way the update ends.
    SqliteDb::SansCopieJournal sansCopie(base->db());
    for (qsizetype debut = 0; debut < produits.size(); debut += tailleGroupe) {
        chrono.restart();
        Batch lot = base->batch();
        const qsizetype fin = std::min<qsizetype>(debut + tailleGroupe, produits.size());
        int comptes = 0;
        for (qsizetype i = debut; i < fin; ++i) {
            const auto& p = produits[i];
            const QVariant vpa = p.value(QStringLiteral("pa"));
            bool ok = false;
            const double pa = vpa.toDouble(&ok);
            // A null, unreadable, zero or negative purchase price leaves the product as it is and
            // uncounted. An unreadable quantity, tested next, stops the whole run instead, before
            // this group is committed.
            if (vpa.isNull() || !ok || pa <= 0) continue;
            const QVariant vqte = p.value(QStringLiteral("qte"));
            const double qte = vqte.toDouble(&ok);
            if (vqte.isNull() || !ok) throw std::runtime_error("quantité illisible pour le produit " + p.value(QStringLiteral("id")).toString().toStdString());
            // With pa 200 and a margin of 15, pv is 200 + 200 * 15 / 100 = 230, and a quantity of
            // 3 makes tot_pv 690. Neither value is rounded here.
            const double pv = pa + pa * marge / 100.0;
            lot.execute(QStringLiteral("UPDATE produits SET pv = ?, tot_pv = ?, etat = 'no' WHERE id = ?"),
                        {pv, qte * pv, p.value(QStringLiteral("id"))});
            ++comptes;
        }
        // Committed before the pause, so that no batch is left open while other code runs.
        lot.commit();
        const qint64 duree = chrono.nsecsElapsed();
        b.travailNs += duree;
        b.plusLongGroupeNs = std::max(b.plusLongGroupeNs, duree);
        b.misAJour += comptes;
        ++b.groupes;
        // Nothing is awaited here after the last group. With 120 groups the journal is copied
        // after groups 50 and 100, then by the call below the loop; with exactly 50 groups only
        // that last call copies it.
        if (fin < produits.size()) {
            const std::chrono::milliseconds pause(pauseMs);
            co_await QCoro::sleepFor(pause);
            if (b.groupes % groupesParCopie == 0) co_await SqliteDb::copierJournal(chemin);
        }
    }
    co_await SqliteDb::copierJournal(chemin);
    co_return b;
}

namespace {
// The state of one open confirmation: the dialog answers through it.
struct Confirmation {
    // Becomes null when the dialog is destroyed. The four raw pointers below are its descendants
    // and die with it, so test this one before using them.
    QPointer<QDialog> dialogue;
    QLineEdit* mdp = nullptr;
    QWidget* attente = nullptr;
    QPushButton* annuler = nullptr;
    QPushButton* confirmer = nullptr;
    std::optional<MargeCommerciale::Bilan> bilan;

    // Disabling confirmer while work is under way keeps a second click from starting a second
    // update beside the first.
    void occupe(bool oui)
    {
        attente->setVisible(oui);
        annuler->setEnabled(!oui);
        confirmer->setEnabled(!oui);
    }
};

// The click handler starts this without awaiting it, so the arguments are taken by value and live
// in the coroutine's own frame. The shared pointer keeps the Confirmation alive even if the dialog
// is destroyed during a wait.
QCoro::Task<> lancerConfirmation(std::shared_ptr<Confirmation> c, QPointer<QWidget> ecran, double marge, QString idm, QString idsuc)
{
    auto dire = [&](const QString& t) { BarreMessage::afficher(ecran ? ecran.data() : c->dialogue.data(), t, BarreMessage::rouge()); };
    if (c->mdp->text().isEmpty()) {
        dire(QStringLiteral("Veuillez saisir le mot de passe"));
        co_return;
    }
    c->occupe(true);
    try {
        const QString saisi = c->mdp->text();
        const bool bon = co_await MargeCommerciale::verifierMotDePasseAdmin(idm, saisi);
        // Leaving here means that no price has been touched yet.
        if (!c->dialogue) co_return;
        if (!bon) {
            c->occupe(false);
            dire(QStringLiteral("Mot de passe administrateur incorrect"));
            co_return;
        }
        DatabaseService* base = &DatabaseService::instance();
        c->bilan = co_await MargeCommerciale::appliquer(base, idm, idsuc, marge);
        if (!c->dialogue) co_return;
        c->occupe(false);
        c->dialogue->accept();
    } catch (const SqliteErreur& e) {
        // A failed run leaves no outcome. The dialog stays open with its buttons enabled again, so
        // the user can retry.
        c->bilan.reset();
        if (!c->dialogue) co_return;
        c->occupe(false);
        dire(messageEchecBase(e, QStringLiteral("La marge n'a pas été appliquée.")));
    } catch (const std::exception& e) {
        c->bilan.reset();
        if (!c->dialogue) co_return;
        c->occupe(false);
        dire(QStringLiteral("Erreur lors de la vérification: ") + QString::fromUtf8(e.what()));
    }
}
}

// Opens the dialog without blocking and suspends until it has finished. Any ending other than
// acceptance gives nothing. ecran may be null: the dialog then has no parent and no size limit.
QCoro::Task<std::optional<MargeCommerciale::Bilan>> confirmerMarge(QWidget* ecran, double marge, QString idm, QString idsuc)
{
    QPointer<QWidget> garde(ecran);
    auto c = std::make_shared<Confirmation>();
    auto* d = new QDialog(ecran ? ecran->window() : nullptr);
    c->dialogue = d;
    d->setObjectName(QStringLiteral("DialogueMarge"));
    d->setWindowTitle(QStringLiteral("Confirmation de mise à jour"));
    // A tap outside does not close it; Escape would, so it is ignored as well.
    d->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* l = new QVBoxLayout(d);
    auto* bandeau = new QLabel(QStringLiteral("Confirmation de mise à jour"), d);
    bandeau->setObjectName(QStringLiteral("bandeauMarge"));
    bandeau->setStyleSheet(QStringLiteral("background:#1565c0;color:white;font-weight:bold;padding:10px;border-radius:6px;"));
    l->addWidget(bandeau);
    auto* defil = new QScrollArea(d);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    auto* lc = new QVBoxLayout(contenu);
    const QString m = QString::number(marge, 'f', 2);
    auto* texte = new QLabel(QStringLiteral("Vous êtes sur le point d'appliquer une marge de ") + m +
                                 QStringLiteral("% sur tous vos produits.\n\nCette action mettra à jour le prix de vente (PV) de "
                                                "chaque produit selon la formule:\nNouveau PV = PA + (PA × ") +
                                 m + QStringLiteral("%)\n\nPour confirmer, veuillez saisir votre mot de passe administrateur:"),
                             contenu);
    texte->setObjectName(QStringLiteral("texteMarge"));
    texte->setWordWrap(true);
    lc->addWidget(texte);
    auto* etiquette = new QLabel(QStringLiteral("Mot de passe administrateur"), contenu);
    c->mdp = new QLineEdit(contenu);
    c->mdp->setObjectName(QStringLiteral("mdpMarge"));
    c->mdp->setAccessibleName(etiquette->text());
    c->mdp->setEchoMode(QLineEdit::Password);
    etiquette->setBuddy(c->mdp);
    lc->addWidget(etiquette);
    lc->addWidget(c->mdp);
    c->attente = new QWidget(contenu);
    c->attente->setObjectName(QStringLiteral("attenteMarge"));
    auto* la = new QHBoxLayout(c->attente);
    auto* barre = new QProgressBar(c->attente);
    barre->setRange(0, 0);
    barre->setMaximumWidth(80);
    la->addWidget(barre);
    la->addWidget(new QLabel(QStringLiteral("Traitement en cours..."), c->attente), 1);
    c->attente->hide();
    lc->addWidget(c->attente);
    lc->addStretch();
    defil->setWidget(contenu);
    l->addWidget(defil, 1);
    auto* boutons = new QHBoxLayout;
    c->annuler = new QPushButton(QStringLiteral("Annuler"), d);
    c->annuler->setObjectName(QStringLiteral("annulerMarge"));
    c->confirmer = new QPushButton(QStringLiteral("Confirmer"), d);
    c->confirmer->setObjectName(QStringLiteral("confirmerMarge"));
    for (auto* b : {c->annuler, c->confirmer}) {
        // Without auto-default, Return in the password field presses neither button.
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
    }
    boutons->addStretch();
    boutons->addWidget(c->annuler);
    boutons->addWidget(c->confirmer);
    l->addLayout(boutons);
    // At most 90 % of the window's width and 80 % of its height.
    if (ecran) {
        // In a window of 1000 by 700 the dialog may grow to 900 by 560 and opens at 480 by 420; in
        // one of 400 by 500 it opens at 360 by 400.
        const QSize f = ecran->window()->size();
        d->setMaximumSize(int(f.width() * 0.9), int(f.height() * 0.8));
        d->resize(std::min(480, int(f.width() * 0.9)), std::min(420, int(f.height() * 0.8)));
    }
    QObject::connect(c->annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(c->confirmer, &QPushButton::clicked, d, [c, garde, marge, idm, idsuc] {
        lancerConfirmation(c, garde, marge, idm, idsuc);
    });
    d->setModal(true);
    d->open();
    c->mdp->setFocus();
    const int resultat = co_await qCoro(d, &QDialog::finished);
    // Deletion is deferred because this may still be running inside the dialog's own signal. The
    // outcome stays readable, as c does not belong to the dialog.
    d->deleteLater();
    if (resultat != QDialog::Accepted) co_return std::nullopt;
    co_return c->bilan;
}

// Returns at once; the box frees itself when closed, since nothing keeps a pointer to it. The
// margin is shown with two decimals, so 15 reads 15.00.
void _showResultDialog(QWidget* ecran, int nombre, double marge)
{
    auto* d = new QMessageBox(ecran ? ecran->window() : nullptr);
    d->setObjectName(QStringLiteral("ResultatMarge"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Mise à jour terminée"));
    d->setText(QString::number(nombre) + QStringLiteral(" produits ont été mis à jour avec une marge de ") +
               QString::number(marge, 'f', 2) +
               QStringLiteral("%.\n\nLe prix de vente (PV) et le total PV ont été recalculés pour chaque produit."));
    auto* ok = d->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okResultatMarge"));
    d->open();
}
}
