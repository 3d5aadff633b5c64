// The revocation rule over a chain's statuses: plain bit work, so it is built
// (and tested) everywhere, though only Windows' chain engine feeds it.
#include "platform/installer_check.h"

namespace orvane::platform {

std::optional<std::string> revocation_refusal(const ChainStatuses& chains) {
    if (chains.empty()) return "The signature's certificate chain cannot be read.";
    for (const auto& chain : chains) {
        if (chain.empty()) return "The signature's certificate chain cannot be read.";
    }
    struct Found {
        bool signer = false;
        std::uint32_t status = 0;
    };
    std::optional<Found> revoked;
    std::optional<Found> unknown;
    for (size_t c = 0; c < chains.size(); ++c) {
        const bool last_chain = c + 1 == chains.size();
        for (size_t e = 0; e < chains[c].size(); ++e) {
            if (last_chain && e + 1 == chains[c].size()) break;  // the root
            const std::uint32_t status = chains[c][e];
            const Found here{c == 0 && e == 0, status};
            if ((status & chain_revoked) && !revoked) revoked = here;
            if ((status & (chain_revocation_unknown | chain_revocation_offline)) && !unknown)
                unknown = here;
        }
    }
    // A revocation known is the stronger reason.
    if (revoked) {
        return revoked->signer ? "The signing certificate has been revoked."
                               : "A certificate of the signer's chain has been revoked.";
    }
    if (unknown) {
        const std::string which = unknown->signer
                                      ? "Whether the signing certificate has been revoked"
                                      : "Whether a certificate of the signer's chain has been revoked";
        return which + ((unknown->status & chain_revocation_offline)
                            ? " cannot be checked: the revocation server cannot be reached."
                            : " cannot be checked.");
    }
    return std::nullopt;
}

}  // namespace orvane::platform
