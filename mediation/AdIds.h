/*
 * Holds thirteen id strings for one platform and pairs each with its name through a visitor
 * template. Code that fills or copies ids by name, such as from rows whose Network names a field,
 * can go through fields() instead of listing them again.
 */
#pragma once
// The raw ids of one platform as the product server sends them.

#include <string>

class AdIds {
public:
    std::string ISKey;
    std::string AdmobAppId;
    std::string FBAppId;
    std::string GAGameKey;
    std::string GASecretKey;
    std::string FPGameId;
    std::string FPAPIKey;
    std::string AdmobBannerid;
    std::string AdmobInterstitialid;
    std::string AdmobRewardedid;
    std::string AdmobAppOpenid;
    std::string AdmobNativeid;
    std::string AdmobMrecid;

    AdIds() = default;
    // All thirteen arguments are plain strings, so two swapped ones still compile and land in the
    // wrong fields; keep this order equal to the declarations.
    AdIds(std::string isKey, std::string admobAppId, std::string fbAppId, std::string gaGameKey, std::string gaSecretKey,
          std::string fpGameId, std::string fpApiKey, std::string admobBannerid, std::string admobInterstitialid,
          std::string admobRewardedid, std::string admobAppOpenid, std::string admobNativeid, std::string admobMrecid)
        : ISKey(std::move(isKey)), AdmobAppId(std::move(admobAppId)), FBAppId(std::move(fbAppId)),
          GAGameKey(std::move(gaGameKey)), GASecretKey(std::move(gaSecretKey)), FPGameId(std::move(fpGameId)),
          FPAPIKey(std::move(fpApiKey)), AdmobBannerid(std::move(admobBannerid)),
          AdmobInterstitialid(std::move(admobInterstitialid)), AdmobRewardedid(std::move(admobRewardedid)),
          AdmobAppOpenid(std::move(admobAppOpenid)), AdmobNativeid(std::move(admobNativeid)),
          AdmobMrecid(std::move(admobMrecid)) {}

    /// Visits the thirteen ids; their names are also the server's network names.
    template <class F> void fields(F&& f) {
        // The quoted names are the keys visitors see, so keep spellings such as AdmobBannerid
        // exactly; a new id needs its own line here or visitors will miss it.
        f("ISKey", ISKey);
        f("AdmobAppId", AdmobAppId);
        f("FBAppId", FBAppId);
        f("GAGameKey", GAGameKey);
        f("GASecretKey", GASecretKey);
        f("FPGameId", FPGameId);
        f("FPAPIKey", FPAPIKey);
        f("AdmobBannerid", AdmobBannerid);
        f("AdmobInterstitialid", AdmobInterstitialid);
        f("AdmobRewardedid", AdmobRewardedid);
        f("AdmobAppOpenid", AdmobAppOpenid);
        f("AdmobNativeid", AdmobNativeid);
        f("AdmobMrecid", AdmobMrecid);
    }
};
