// The store the chart's benchmark and its kept-picture tests draw, round the
// boat: a block of waypoints (60 to a row, 200 m by 160 m apart), routes
// through them, the current track and, in the full store, 50 visible full
// saved tracks across the view. The typical store holds 100 waypoints, 2
// routes of 10 points and a 2,000-point current track; the full one 2,980
// waypoints, 50 routes of 50 points and every track full. And the windows
// they are drawn in.
#pragma once

#include <stdio.h>
#include <string.h>

#include <memory>
#include <vector>

#include "layer_id.h"
#include "t_nav_int.h"
#include "t_nav_twr.h"
#include "u_nav.h"

// Fills the navigation task's empty store; the waypoints' slots.
inline std::vector<U16> CHART_STORE_Fill(POINT boat, bool bFull) {
  const U32 waypoints = bFull ? NAV_MAX_WAYPOINTS - 20 : 100;
  std::vector<U16> slots;
  for (U32 i = 0; i < waypoints; i++) {
    WAYPOINT w = {};
    w.u8Status = WPT_STATUS_SAVED;
    w.u32DateTime = 1;
    w.u8Icon = (U8)(i % 83);
    w.pt = {boat.x - 6000 + (S32)(i % 60) * 200, boat.y - 4000 + (S32)(i / 60) * 160};
    snprintf(w.sName, sizeof w.sName, "WP%u", (unsigned)(i % 100000));
    slots.push_back(T_NAV_nAddWaypoint(&w, TRUE));
  }
  const U32 routes = bFull ? NAV_MAX_ROUTES : 2;
  for (U32 r = 0; r < routes; r++) {
    ROUTE* pRoute = T_NAV_pGetRoute(r);
    memset(pRoute, 0, sizeof *pRoute);
    pRoute->u32DateTime = 1;
    pRoute->nCount = bFull ? NAV_MAX_ROUTE_POINTS : 10;
    for (U32 k = 0; k < pRoute->nCount; k++) pRoute->anWaypoint[k] = slots[(r * 37 + k * 11) % slots.size()];
  }
  TRACK* t = &g_NAV.CurrentTrack;
  const U32 points = bFull ? TRACK_MAX_COUNT : 2000;
  for (S32 i = 0; t->sHeader.u16Count < points; i++) {
    U_NAV_vAddTrackPoint(t, {boat.x - 20000 + 2 * i, boat.y + ((i / 500) % 2 ? 300 : -300)}, 0, FALSE);
  }
  if (bFull) {
    std::unique_ptr<TRACK> pSaved(new TRACK());
    for (U32 k = 0; k < NAV_MAX_TRACKS; k++) {
      memset(pSaved.get(), 0, sizeof(TRACK));
      for (S32 i = 0; pSaved->sHeader.u16Count < TRACK_MAX_COUNT; i++) {
        U_NAV_vAddTrackPoint(pSaved.get(), {boat.x - 15000 + i, boat.y - 2500 + (S32)k * 100}, 0, FALSE);
      }
      char sName[20];
      snprintf(sName, sizeof sName, "T%u", (unsigned)k);
      T_NAV_vSetTrackVisibility(T_NAV_nAddTrack(pSaved.get(), 1, sName, TRUE), TRUE);
    }
  }
  return slots;
}

// The window of layer nLayer drawn as pane ePane in w.
inline WINDOW_SPECIFICATION CHART_STORE_Window(S32 nLayer, SPLIT_WINDOW_TYPE ePane, WINDOW_LOCATION w) {
  WINDOW_SPECIFICATION window{};
  window.currentLayer = (LAYER_ID)nLayer;
  window.drawWindowType = ePane;
  window.drawWindow = w;
  return window;
}
