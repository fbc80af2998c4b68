#pragma once

class TIeHost;
class TChromiumProfile;

// Clearing what the engines keep, through their own interfaces so that a running engine never
// finds its files gone. Interface thread only.

// The cookies of both engines, and Chromium's HTTP cache and visited links (each when its engine
// is there to clear them).
void ClearCookiesAndSiteData(TChromiumProfile *chromium, TIeHost *ie);
