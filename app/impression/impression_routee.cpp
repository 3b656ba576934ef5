/*
 * Routes a PDF to the printer chosen for its use. layoutPdf reloads the settings, looks up the
 * identifier, then either opens the system dialog or builds the PDF in the printer's format and
 * sends it over the network. When the send does not succeed, the dialog receives the bytes already
 * built. A ticket to protect is recorded before this work and withdrawn after it.
 */
#include "impression/impression_routee.h"
#include "plateforme/journal.h"
#include "impression/cachet_recu.h"
#include "impression/imprimantes_choisies.h"
#include "impression/imprimantes_reseau.h"
#include "impression/police_recu.h"

namespace zolt {

QString ImpressionRoutee::imprimantePour(UsageImpression usage) { return ImprimantesChoisies::instance().pour(usage); }

FormatPdf ImpressionRoutee::formatDirect(UsageImpression usage, const QString& identifiant, const FormatPdf& format)
{
    switch (usage) {
    case UsageImpression::document: return FormatPage::de(identifiant).formatPdf();
    case UsageImpression::etiquette:
        // A label printer's own tag wins over the caller's format: "E-50x30mm" gives a page 50 mm
        // wide and 30 mm high. Without a tag the caller's format stands.
        if (const auto t = ImprimantesChoisies::formatDe(identifiant))
            return FormatPdf::millimetres(t->largeur, t->hauteur, 0);
        return format;
    case UsageImpression::recu: break;
    }
    return format;
}

QCoro::Task<bool> ImpressionRoutee::envoyerDirect(QString identifiant, QByteArray pdf, FormatPdf, QString name)
{
    const auto imprimante = ImprimanteReseau::depuisIdentifiant(identifiant);
    if (!imprimante) co_return false;
    // The port written in the identifier is not used: the printer is spoken to on the IPP port.
    const auto message = co_await ImprimantesReseau::imprimerPdf(*imprimante, pdf, name);
    if (message) journal(QStringLiteral("⚠️ [Impression] Envoi direct vers %1 refusé : %2").arg(imprimante->adresseIp, *message));
    co_return !message;
}

QCoro::Task<bool> ImpressionRoutee::layoutPdf(ConstructeurPdf builder, UsageImpression usage, OptionsImpression options)
{
    if (options.proteger) {
        const auto& t = *options.proteger;
        poserTicketEnAttente(t.idm, t.client, t.date, t.numero);
    }
    // Settings are read again before every print: a choice made on a printer screen holds now.
    ImprimantesChoisies::charger();
    PoliceRecu::charger();
    CachetRecu::charger();

    const QString identifiant = imprimantePour(usage);
    bool resultat = false;
    if (identifiant.isEmpty()) {
        resultat = co_await DialogueImpression::ouvrir(options.name, options.format, builder, options.titre);
    } else {
        const FormatPdf format = formatDirect(usage, identifiant, options.format);
        const QByteArray pdf = co_await builder(format);
        std::exception_ptr erreurEnvoi;
        bool envoye = false;
        try {
            envoye = co_await envoyerDirect(identifiant, pdf, format, options.name);
        } catch (...) {
            // The error is kept for later because co_await is not allowed inside a catch handler,
            // and the dialog must be awaited.
            erreurEnvoi = std::current_exception();
        }
        if (envoye) {
            resultat = true;
        } else {
            try {
                resultat = co_await DialogueImpression::ouvrir(options.name, format, constructeurFixe(pdf), options.titre);
            } catch (...) {
                // When both ways fail, the caller gets the first error, the one from the direct
                // send.
                if (erreurEnvoi) std::rethrow_exception(erreurEnvoi);
                throw;
            }
        }
    }
    // Reached after a cancelled dialog as well as after a print; an exception leaves before this
    // line.
    if (options.proteger) retirerTicketEnAttente(options.proteger->idm);
    co_return resultat;
}
}
