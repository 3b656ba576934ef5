#pragma once
#include "synchronisation/server_api.h"
#include <functional>

namespace zolt::demandes_uniques {

// A creating request of a client device (a school payment, a learner added, a table asked for)
// carries a key its sender made for that one action, in the header ServeurLocal::nomEnteteDemande.
// Qt's network access sends a request again by itself when its connection drops before the
// answer, and a user sends again after a lost answer: under the same key, neither makes a row
// twice. A request without the key (an older client) is acted on each time it comes.

// How long a key is remembered: far past any sending again of one action.
inline constexpr int joursGardes = 30;

// Whether a text can be a request key: 16 to 128 letters, digits, '-' or '_'.
bool cleValide(const QByteArray& cle);

// What identifies a request beside its key: its method, path, sender (the peer's address) and
// body, which holds the merchant and branch it is for.
QString empreinte(const ServeurLocal::Requete& r);

// Answers the request once for its key. A key already answered for that same request (method,
// path, sender and body: its fingerprint) gets the first answer as it was given; with any other
// request it is refused (409) and nothing is done. A key kept before requests were fingerprinted
// is compared by its method and path only.
// A new key runs `route` inside one transaction that also records the key with its answer, when
// that answer is a success (2xx): the rows and the key land together or not at all. Any other
// answer undoes what the route wrote and keeps nothing, so that the request sent again (after a
// refusal while this device was busy, say) is acted on afresh. A database failure of its own is
// thrown, as the route's would be.
ServeurLocal::Reponse uneFois(const ServeurLocal::Requete& r, const QByteArray& cle, const std::function<ServeurLocal::Reponse()>& route);
}
