/*
 * Turns built-in rows of items, cats and stages into engine dictionaries on first use. The table
 * getters go through tables(), build what is lacking and return the same shared objects on later
 * calls, so a change made to a returned dictionary is seen by later callers. User data enters only
 * as an argument, to tell which cats are owned or chosen. Stage entries also feed the result
 * calculation, which reads limit and thresholds back from text. Filling the tables takes no lock,
 * so calls must not overlap across threads.
 */
#include "core/GameTables.h"

#include <cstdio>
#include <map>
#include <vector>

#include "core/AppVersionCheck.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "library/data/StringUtils.h"

using engine::Array;
using engine::Dictionary;
using engine::String;

namespace {

// One entry per stage, stage n at position n - 1: type ("2" moves, anything else time), limit,
// name, then the three paw-pad thresholds in the limit's unit.
const char* const kStageTable =
    "2 10 stage01 5 7 10,2 10 stage02 8 9 10,2 3 stage03 3 3 3,1 1:00:00 stage04 1:00:00 1:00:00 1:00:00,2 3 stage05 4 4 4,2 11 stage06 9 10 11,1 0:45:00 stage07 0:20:00 0:30:00 0:45:00,2 4 stage08 2 3 4,"
    "2 9 stage09 4 6 9,2 12 stage10 6 9 12,2 10 stage11 4 6 10,2 15 stage12 8 11 15,2 3 stage13 2 3 3,1 0:33:00 stage14 0:08:00 0:13:00 0:33:00,2 12 stage15 7 11 12,2 9 stage16 5 8 9,"
    "1 0:39:00 stage17 0:24:00 0:34:00 0:39:00,2 9 stage18 7 8 9,1 0:59:00 stage19 0:24:00 0:44:00 0:59:00,1 0:34:00 stage20 0:09:00 0:24:00 0:34:00,1 1:00:00 stage21 0:45:00 0:55:00 1:00:00,1 0:55:00 stage22 0:30:00 0:35:00 0:55:00,1 0:45:00 stage23 0:20:00 0:30:00 0:45:00,1 0:35:00 stage24 0:10:00 0:25:00 0:35:00,"
    "1 0:40:00 stage25 0:15:00 0:25:00 0:40:00,1 0:46:00 stage26 0:21:00 0:26:00 0:46:00,2 11 stage27 4 8 11,1 0:56:00 stage28 0:31:00 0:46:00 0:56:00,1 1:01:00 stage29 0:46:00 0:56:00 1:01:00,2 14 stage30 10 11 14,1 1:02:00 stage31 0:27:00 0:47:00 1:02:00,1 0:47:00 stage32 0:22:00 0:37:00 0:47:00,"
    "1 0:42:00 stage33 0:27:00 0:37:00 0:42:00,1 0:48:00 stage34 0:23:00 0:28:00 0:48:00,1 0:43:00 stage35 0:08:00 0:28:00 0:43:00,1 0:38:00 stage36 0:13:00 0:28:00 0:38:00,2 13 stage37 8 10 13,1 0:39:00 stage38 0:14:00 0:19:00 0:39:00,1 1:04:00 stage39 0:29:00 0:49:00 1:04:00,1 0:59:00 stage40 0:34:00 0:49:00 0:59:00,"
    "1 1:04:00 stage41 0:49:00 0:59:00 1:04:00,1 0:40:00 stage42 0:15:00 0:20:00 0:40:00,2 14 stage43 8 12 14,2 11 stage44 7 10 11,1 0:45:00 stage45 0:30:00 0:40:00 0:45:00,1 1:01:00 stage46 0:36:00 0:41:00 1:01:00,2 16 stage47 10 14 16,1 1:01:00 stage48 0:36:00 0:51:00 1:01:00,"
    "2 14 stage49 11 13 14,1 0:42:00 stage50 0:17:00 0:22:00 0:42:00,1 1:07:00 stage51 0:32:00 0:52:00 1:07:00,1 1:02:00 stage52 0:37:00 0:52:00 1:02:00,2 17 stage53 13 15 17,2 12 stage54 8 9 12,1 0:48:00 stage55 0:13:00 0:33:00 0:48:00,1 0:53:00 stage56 0:28:00 0:43:00 0:53:00,"
    "2 15 stage57 10 12 14,1 1:08:00 stage58 0:53:00 1:03:00 1:08:00,1 0:54:00 stage59 0:29:00 0:34:00 0:54:00,2 15 stage60 8 12 15,2 14 stage61 9 12 14,2 15 stage62 12 14 15,2 15 stage63 11 12 15,2 16 stage64 11 15 16,"
    "1 0:55:00 stage65 0:30:00 0:45:00 0:55:00,1 0:50:00 stage66 0:35:00 0:45:00 0:50:00,2 13 stage67 10 11 13,2 18 stage68 13 17 18,2 13 stage69 7 10 13,1 1:01:00 stage70 0:46:00 0:56:00 1:01:00,2 17 stage71 13 14 17,2 16 stage72 10 14 16,"
    "2 15 stage73 11 14 15,2 14 stage74 10 12 14,2 16 stage75 14 15 16,2 15 stage76 8 12 15,2 16 stage77 11 14 16,1 1:03:00 stage78 0:48:00 0:58:00 1:03:00,2 16 stage79 14 15 16,1 0:54:00 stage80 0:19:00 0:39:00 0:54:00,"
    "2 14 stage81 9 12 14,1 1:14:00 stage82 0:59:00 1:09:00 1:14:00,2 18 stage83 16 17 18,2 15 stage84 8 12 15,2 18 stage85 13 16 18,2 17 stage86 12 14 17,1 1:10:00 stage87 0:45:00 0:50:00 1:10:00,2 16 stage88 10 14 16,"
    "1 0:51:00 stage89 0:26:00 0:41:00 0:51:00,2 18 stage90 13 15 18,2 15 stage91 11 12 15,1 1:07:00 stage92 0:32:00 0:52:00 1:07:00,2 19 stage93 13 16 19,2 18 stage94 14 16 18,2 19 stage95 16 17 19,1 1:08:00 stage96 0:33:00 0:53:00 1:08:00,"
    "1 1:03:00 stage97 0:38:00 0:53:00 1:03:00,1 0:58:00 stage98 0:43:00 0:53:00 0:58:00,2 19 stage99 15 16 19,1 0:59:00 stage100 0:24:00 0:44:00 0:59:00,2 20 stage101 15 18 20,1 0:59:00 stage102 0:44:00 0:54:00 0:59:00,2 20 stage103 18 19 20,1 0:59:00 stage104 0:24:00 0:44:00 0:59:00,"
    "2 18 stage105 12 15 18,2 21 stage106 18 20 21,2 18 stage107 15 16 18,2 17 stage108 12 16 17,1 1:16:00 stage109 0:51:00 1:06:00 1:16:00,2 17 stage110 12 14 17,1 1:06:00 stage111 0:41:00 0:46:00 1:06:00,2 21 stage112 16 20 21,"
    "2 17 stage113 13 16 17,2 22 stage114 18 20 22,1 0:57:00 stage115 0:32:00 0:37:00 0:57:00,2 18 stage116 11 15 18,1 1:18:00 stage117 0:53:00 1:08:00 1:18:00,2 18 stage118 14 16 18,2 17 stage119 13 14 17,2 18 stage120 11 15 18,"
    "2 17 stage121 12 15 17,1 1:14:00 stage122 0:59:00 1:09:00 1:14:00,1 1:19:00 stage123 0:54:00 0:59:00 1:19:00,2 20 stage124 14 18 20,1 1:10:00 stage125 0:45:00 1:00:00 1:10:00,1 1:15:00 stage126 1:00:00 1:10:00 1:15:00,1 1:20:00 stage127 0:55:00 1:00:00 1:20:00,1 1:25:00 stage128 0:50:00 1:10:00 1:25:00,"
    "2 20 stage129 15 18 20,1 1:16:00 stage130 1:01:00 1:11:00 1:16:00,1 1:11:00 stage131 0:46:00 0:51:00 1:11:00,2 19 stage132 14 18 19,1 1:21:00 stage133 0:56:00 1:11:00 1:16:00,1 1:17:00 stage134 1:02:00 1:12:00 1:17:00,1 1:22:00 stage135 0:57:00 1:02:00 1:22:00,1 1:17:00 stage136 0:42:00 1:02:00 1:17:00,"
    "2 22 stage137 17 20 22,2 20 stage138 17 19 20,1 1:23:00 stage139 0:58:00 1:03:00 1:23:00,1 1:18:00 stage140 0:43:00 1:03:00 1:18:00,2 19 stage141 15 18 19,2 20 stage142 17 19 20,1 1:04:00 stage143 0:39:00 0:44:00 1:04:00,1 1:09:00 stage144 0:34:00 0:54:00 1:09:00,"
    "1 1:24:00 stage145 0:59:00 1:14:00 1:24:00,1 1:20:00 stage146 1:05:00 1:15:00 1:20:00,1 1:25:00 stage147 1:00:00 1:05:00 1:25:00,2 22 stage148 17 21 22,1 1:15:00 stage149 0:50:00 1:05:00 1:15:00,1 1:31:00 stage150 1:16:00 1:26:00 1:31:00,1 1:06:00 stage151 0:41:00 0:46:00 1:06:00,2 25 stage152 20 24 25,"
    "2 22 stage153 16 19 22,2 23 stage154 20 22 23,2 20 stage155 16 17 20,1 1:12:00 stage156 0:37:00 0:57:00 1:12:00,2 20 stage157 15 18 20,2 25 stage158 22 24 25,1 1:28:00 stage159 1:03:00 1:08:00 1:28:00,2 25 stage160 20 24 25,"
    "2 22 stage161 17 20 22,1 1:23:00 stage162 1:08:00 1:18:00 1:23:00,1 1:09:00 stage163 0:44:00 0:49:00 1:09:00,1 1:34:00 stage164 0:59:00 1:19:00 1:34:00,1 1:19:00 stage165 0:54:00 1:09:00 1:19:00,2 26 stage166 22 24 26,2 21 stage167 17 18 21,1 1:15:00 stage168 0:40:00 1:00:00 1:15:00,"
    "2 25 stage169 21 24 25,2 22 stage170 17 19 22,2 25 stage171 23 24 25,2 26 stage172 21 25 26,1 1:11:00 stage173 0:46:00 1:01:00 1:11:00,2 24 stage174 21 23 24,2 24 stage175 22 23 24,2 27 stage176 20 24 27,"
    "1 1:32:00 stage177 1:07:00 1:22:00 1:32:00,1 1:37:00 stage178 1:22:00 1:32:00 1:37:00,1 1:32:00 stage179 1:07:00 1:12:00 1:32:00,2 27 stage180 20 24 27,2 22 stage181 16 19 22,1 1:28:00 stage182 1:13:00 1:23:00 1:28:00,2 24 stage183 22 23 24,2 27 stage184 20 24 27,"
    "2 24 stage185 18 21 24,2 25 stage186 21 23 25,2 22 stage187 18 19 22,2 24 stage188 18 22 24,1 1:35:00 stage189 1:10:00 1:25:00 1:35:00,2 24 stage190 21 23 24,2 27 stage191 25 26 27,2 26 stage192 20 24 26,"
    "1 1:26:00 stage193 1:01:00 1:16:00 1:26:00,2 24 stage194 19 21 24,2 27 stage195 25 26 27,1 1:42:00 stage196 1:07:00 1:27:00 1:42:00,2 27 stage197 23 26 27,1 1:22:00 stage198 1:07:00 1:17:00 1:22:00,1 1:17:00 stage199 0:52:00 0:57:00 1:17:00,1 1:43:00 stage200 1:08:00 1:28:00 1:43:00,"
    "1 1:38:00 stage201 1:13:00 1:28:00 1:38:00,1 1:23:00 stage202 1:08:00 1:18:00 1:23:00,1 1:28:00 stage203 1:03:00 1:08:00 1:28:00,2 25 stage204 19 23 25,1 1:39:00 stage205 1:14:00 1:29:00 1:39:00,1 1:44:00 stage206 1:29:00 1:39:00 1:44:00,1 1:39:00 stage207 1:14:00 1:19:00 1:39:00,2 27 stage208 22 26 27,"
    "2 26 stage209 21 24 26,2 29 stage210 24 26 29,2 28 stage211 25 26 26,2 24 stage212 21 22 24,2 30 stage213 25 29 30,2 27 stage214 23 26 27,1 1:26:00 stage215 1:11:00 1:21:00 1:26:00,2 27 stage216 25 26 27,"
    "1 1:37:00 stage217 1:02:00 1:22:00 1:37:00,2 29 stage218 25 28 29,2 30 stage219 26 28 30,1 1:22:00 stage220 0:57:00 1:02:00 1:22:00,2 26 stage221 19 23 26,1 1:43:00 stage222 1:18:00 1:33:00 1:43:00,2 30 stage223 27 29 30,2 25 stage224 22 23 25,"
    "1 1:49:00 stage225 1:14:00 1:34:00 1:49:00,1 1:34:00 stage226 1:09:00 1:24:00 1:34:00,2 27 stage227 24 26 27,2 30 stage228 28 29 30,1 1:49:00 stage229 1:14:00 1:34:00 1:49:00,1 1:25:00 stage230 1:00:00 1:15:00 1:25:00,2 27 stage231 23 25 27,2 30 stage232 26 27 30,"
    "2 27 stage233 22 26 27,2 28 stage234 24 27 28,1 1:41:00 stage235 1:26:00 1:36:00 1:41:00,1 1:46:00 stage236 1:21:00 1:26:00 1:46:00,1 1:31:00 stage237 0:56:00 1:16:00 1:31:00,2 27 stage238 23 26 27,2 28 stage239 23 25 28,2 27 stage240 25 26 27,"
    "1 1:52:00 stage241 1:17:00 1:37:00 1:52:00,2 27 stage242 22 25 27,2 32 stage243 27 29 32,1 1:48:00 stage244 1:23:00 1:28:00 1:48:00,1 1:43:00 stage245 1:08:00 1:28:00 1:43:00,2 29 stage246 25 28 29,1 1:54:00 stage247 1:39:00 1:49:00 1:54:00,1 1:49:00 stage248 1:24:00 1:29:00 1:49:00,"
    "1 1:34:00 stage249 0:59:00 1:19:00 1:34:00,2 30 stage250 25 28 30,1 1:55:00 stage251 1:40:00 1:50:00 1:55:00,2 32 stage252 29 30 32,1 1:35:00 stage253 1:00:00 1:20:00 1:35:00,1 1:30:00 stage254 1:05:00 1:20:00 1:30:00,2 31 stage255 27 29 31,2 28 stage256 25 26 28,"
    "2 33 stage257 28 32 33,1 1:31:00 stage258 1:06:00 1:21:00 1:31:00,1 1:37:00 stage259 1:22:00 1:32:00 1:37:00,2 30 stage260 27 28 30,1 1:57:00 stage261 1:22:00 1:42:00 1:57:00,2 30 stage262 26 29 30,2 30 stage263 25 27 30,1 1:43:00 stage264 1:18:00 1:23:00 1:43:00,"
    "1 1:48:00 stage265 1:13:00 1:33:00 1:48:00,2 33 stage266 28 31 33,2 34 stage267 31 33 34,2 33 stage268 30 31 33,1 1:39:00 stage269 1:04:00 1:24:00 1:39:00,2 33 stage270 27 30 33,2 30 stage271 26 28 30,2 33 stage272 30 31 33,"
    "1 2:00:00 stage273 1:25:00 1:45:00 2:00:00,2 31 stage274 26 29 31,2 31 stage275 27 29 31,1 1:46:00 stage276 1:21:00 1:26:00 1:46:00,2 33 stage277 27 31 33,2 30 stage278 24 27 30,1 1:41:00 stage279 1:26:00 1:36:00 1:41:00,2 30 stage280 26 27 30,"
    "2 33 stage281 26 30 33,2 32 stage282 26 29 32,2 33 stage283 30 32 33,1 1:58:00 stage284 1:33:00 1:38:00 1:58:00,2 31 stage285 26 30 31,2 30 stage286 26 29 30,1 1:53:00 stage287 1:38:00 1:48:00 1:53:00,2 33 stage288 29 30 33,"
    "2 34 stage289 29 33 34,1 1:39:00 stage290 1:14:00 1:29:00 1:39:00,2 34 stage291 30 32 34,2 35 stage292 31 32 35,2 36 stage293 29 33 36,2 33 stage294 28 31 33,2 34 stage295 30 32 34,2 31 stage296 27 28 31,"
    "1 2:06:00 stage297 1:31:00 1:51:00 2:06:00,1 1:41:00 stage298 1:16:00 1:31:00 1:36:00,1 2:06:00 stage299 1:51:00 2:01:00 2:06:00,1 2:02:00 stage300 1:37:00 1:42:00 2:02:00,1 2:07:00 stage301 1:32:00 1:52:00 2:07:00,2 36 stage302 32 35 36,1 1:47:00 stage303 1:32:00 1:42:00 1:47:00,1 1:52:00 stage304 1:27:00 1:32:00 1:52:00,"
    "1 1:58:00 stage305 1:23:00 1:43:00 1:58:00,1 1:53:00 stage306 1:28:00 1:43:00 1:53:00,2 33 stage307 29 31 33,2 32 stage308 30 31 32,2 33 stage309 26 30 33,2 34 stage310 28 31 34,2 37 stage311 33 35 37,1 1:44:00 stage312 1:19:00 1:24:00 1:44:00,"
    "2 36 stage313 31 35 36,1 1:45:00 stage314 1:20:00 1:35:00 1:45:00,1 2:10:00 stage315 1:55:00 2:05:00 2:10:00,1 2:05:00 stage316 1:40:00 1:45:00 2:05:00,1 2:11:00 stage317 1:36:00 1:56:00 2:11:00,2 35 stage318 31 34 35,1 1:51:00 stage319 1:36:00 1:46:00 1:51:00,2 33 stage320 29 30 33,"
    "1 2:12:00 stage321 1:37:00 1:57:00 2:12:00,1 2:07:00 stage322 1:42:00 1:57:00 2:07:00,2 38 stage323 34 36 38,1 2:07:00 stage324 1:42:00 1:47:00 2:07:00,2 37 stage325 31 35 37,2 36 stage326 31 34 36,2 39 stage327 35 37 39,1 2:08:00 stage328 1:43:00 1:48:00 2:08:00,"
    "1 2:03:00 stage329 1:28:00 1:48:00 2:03:00,2 36 stage330 30 33 36,1 2:14:00 stage331 1:59:00 2:09:00 2:14:00,1 1:59:00 stage332 1:34:00 1:39:00 1:59:00,1 1:54:00 stage333 1:19:00 1:39:00 1:54:00,2 34 stage334 29 32 34,2 39 stage335 34 36 39,1 2:00:00 stage336 1:35:00 1:40:00 2:00:00,"
    "1 2:05:00 stage337 1:30:00 1:50:00 2:05:00,2 37 stage338 33 36 37,2 40 stage339 36 38 40,1 1:51:00 stage340 1:26:00 1:31:00 1:51:00,1 2:06:00 stage341 1:31:00 1:51:00 2:06:00,2 35 stage342 29 32 35,1 2:17:00 stage343 2:02:00 2:12:00 2:17:00,1 2:12:00 stage344 1:47:00 1:52:00 2:12:00,"
    "2 38 stage345 31 35 38,2 37 stage346 33 36 37,1 2:08:00 stage347 1:53:00 2:03:00 2:08:00,1 2:13:00 stage348 1:48:00 1:53:00 2:13:00,1 2:08:00 stage349 1:33:00 1:53:00 2:08:00,2 36 stage350 32 35 36,1 2:19:00 stage351 2:04:00 2:14:00 2:19:00,2 38 stage352 34 35 38,"
    "2 41 stage353 34 38 41,1 2:14:00 stage354 1:49:00 2:04:00 2:14:00,1 2:20:00 stage355 2:05:00 2:15:00 2:20:00,1 2:05:00 stage356 1:40:00 1:45:00 2:05:00,2 39 stage357 34 38 39,1 2:05:00 stage358 1:40:00 1:55:00 2:05:00,1 2:21:00 stage359 2:06:00 2:16:00 2:21:00,1 1:56:00 stage360 1:31:00 1:36:00 1:56:00,"
    "2 39 stage361 34 38 39,1 2:16:00 stage362 1:51:00 2:06:00 2:16:00,2 38 stage363 34 36 38,2 39 stage364 37 38 39,1 2:22:00 stage365 1:47:00 2:07:00 2:22:00,1 2:17:00 stage366 1:52:00 2:07:00 2:17:00,2 42 stage367 39 41 42,1 2:18:00 stage368 1:53:00 1:58:00 2:18:00,"
    "1 2:03:00 stage369 1:28:00 1:48:00 2:03:00,1 1:58:00 stage370 1:33:00 1:48:00 1:58:00,1 2:04:00 stage371 1:49:00 1:59:00 2:04:00,1 2:19:00 stage372 1:54:00 1:59:00 2:19:00,1 2:14:00 stage373 1:39:00 1:59:00 2:14:00,1 2:19:00 stage374 1:54:00 2:09:00 2:19:00,2 41 stage375 37 39 41,1 2:20:00 stage376 1:55:00 2:00:00 2:20:00,"
    "1 2:15:00 stage377 1:40:00 2:00:00 2:15:00,1 2:10:00 stage378 1:45:00 2:00:00 2:10:00,2 43 stage379 38 40 43,2 40 stage380 36 37 40,2 39 stage381 34 38 39,2 42 stage382 36 39 42,2 39 stage383 35 37 39,1 2:22:00 stage384 1:57:00 2:02:00 2:22:00,"
    "2 41 stage385 36 40 41,1 2:02:00 stage386 1:37:00 1:52:00 2:02:00,2 41 stage387 37 39 41,1 2:23:00 stage388 1:58:00 2:03:00 2:23:00,1 2:28:00 stage389 1:53:00 2:13:00 2:28:00,1 2:23:00 stage390 1:58:00 2:13:00 2:23:00,1 2:08:00 stage391 1:53:00 2:03:00 2:08:00,1 2:24:00 stage392 1:59:00 2:04:00 2:24:00,"
    "1 2:19:00 stage393 1:44:00 2:04:00 2:19:00,2 41 stage394 36 39 41,1 2:29:00 stage395 2:14:00 2:24:00 2:29:00,2 41 stage396 39 40 41,1 2:30:00 stage397 1:55:00 2:15:00 2:30:00,1 2:25:00 stage398 2:00:00 2:15:00 2:25:00,2 40 stage399 35 37 40,2 40 stage400 38 39 40,"
    "1 2:31:00 stage401 1:56:00 2:16:00 2:31:00,2 40 stage402 36 39 40,1 2:31:00 stage403 2:16:00 2:26:00 2:31:00,2 42 stage404 38 39 42,2 41 stage405 35 39 41,1 2:07:00 stage406 1:42:00 1:57:00 2:02:00,2 45 stage407 40 42 45,1 2:27:00 stage408 2:02:00 2:07:00 2:27:00,"
    "1 2:13:00 stage409 1:38:00 1:58:00 2:13:00,2 44 stage410 39 42 44,2 43 stage411 38 40 43,1 2:18:00 stage412 1:53:00 1:58:00 2:18:00,1 2:14:00 stage413 1:39:00 1:59:00 2:14:00,1 2:09:00 stage414 1:44:00 1:59:00 2:09:00,1 2:14:00 stage415 1:59:00 2:09:00 2:14:00,2 43 stage416 40 41 43,"
    "1 2:35:00 stage417 2:00:00 2:20:00 2:35:00,1 2:10:00 stage418 1:45:00 2:00:00 2:10:00,1 2:15:00 stage419 2:00:00 2:10:00 2:15:00,1 2:30:00 stage420 2:05:00 2:10:00 2:30:00,2 42 stage421 37 41 42,2 41 stage422 36 39 41,1 2:36:00 stage423 2:21:00 2:31:00 2:36:00,1 2:31:00 stage424 2:06:00 2:11:00 2:31:00,"
    "2 47 stage425 40 44 47,1 2:32:00 stage426 2:07:00 2:22:00 2:32:00,2 43 stage427 40 42 43,2 46 stage428 42 43 46,1 2:37:00 stage429 2:02:00 2:22:00 2:37:00,2 46 stage430 40 43 46,2 43 stage431 40 42 43,1 2:13:00 stage432 1:48:00 1:53:00 2:13:00,"
    "2 43 stage433 37 41 43,2 42 stage434 37 40 42,1 2:39:00 stage435 2:24:00 2:34:00 2:39:00,2 46 stage436 44 45 46,2 45 stage437 38 42 45,2 45 stage438 41 44 45,1 2:30:00 stage439 2:15:00 2:25:00 2:30:00,1 2:35:00 stage440 2:10:00 2:15:00 2:35:00,"
    "1 2:30:00 stage441 1:55:00 2:15:00 2:30:00,1 2:36:00 stage442 2:11:00 2:26:00 2:36:00,1 2:41:00 stage443 2:26:00 2:36:00 2:41:00,1 2:16:00 stage444 1:51:00 1:56:00 2:16:00,2 44 stage445 37 41 44,2 47 stage446 43 46 47,1 2:42:00 stage447 2:27:00 2:37:00 2:42:00,2 47 stage448 43 44 47,"
    "2 48 stage449 41 45 48,2 48 stage450 42 45 48,1 2:33:00 stage451 2:18:00 2:28:00 2:33:00,2 46 stage452 43 44 46,2 47 stage453 42 46 47,1 2:28:00 stage454 2:03:00 2:18:00 2:28:00,2 47 stage455 44 46 47,2 48 stage456 46 47 48,"
    "2 49 stage457 44 48 49,1 2:29:00 stage458 2:04:00 2:19:00 2:29:00,1 2:35:00 stage459 2:20:00 2:30:00 2:35:00,1 2:30:00 stage460 2:05:00 2:10:00 2:30:00,2 47 stage461 41 45 47,1 2:40:00 stage462 2:15:00 2:30:00 2:40:00,1 2:36:00 stage463 2:21:00 2:31:00 2:36:00,2 45 stage464 41 42 45,"
    "2 48 stage465 41 45 48,2 49 stage466 45 48 49,2 50 stage467 46 48 50,1 2:42:00 stage468 2:17:00 2:22:00 2:42:00,1 2:47:00 stage469 2:12:00 2:32:00 2:47:00,1 2:22:00 stage470 1:57:00 2:12:00 2:22:00,1 2:38:00 stage471 2:23:00 2:33:00 2:38:00,1 2:43:00 stage472 2:18:00 2:23:00 2:43:00,"
    "2 50 stage473 44 48 50,1 2:33:00 stage474 2:08:00 2:23:00 2:33:00,2 51 stage475 48 50 51,2 50 stage476 47 48 50,2 49 stage477 43 47 49,1 2:44:00 stage478 2:19:00 2:34:00 2:44:00,2 49 stage479 45 47 49,2 50 stage480 47 48 50,"
    "1 2:30:00 stage481 1:55:00 2:15:00 2:30:00,1 2:25:00 stage482 2:00:00 2:15:00 2:25:00,2 49 stage483 44 46 49,2 46 stage484 42 43 46,1 2:41:00 stage485 2:06:00 2:26:00 2:41:00,1 2:46:00 stage486 2:21:00 2:36:00 2:46:00,2 47 stage487 44 46 47,2 47 stage488 45 46 47,"
    "1 2:32:00 stage489 1:57:00 2:17:00 2:32:00,1 2:27:00 stage490 2:02:00 2:17:00 2:27:00,1 2:52:00 stage491 2:37:00 2:47:00 2:52:00,2 51 stage492 49 50 51,1 2:53:00 stage493 2:18:00 2:38:00 2:53:00,1 2:48:00 stage494 2:23:00 2:38:00 2:48:00,1 2:43:00 stage495 2:28:00 2:38:00 2:43:00,2 49 stage496 46 47 49,"
    "2 50 stage497 43 47 50,2 47 stage498 43 46 47,1 2:54:00 stage499 2:39:00 2:49:00 2:54:00,2 52 stage500 46 49 52";

// Columns of one help item. getHelpItemInfoArray copies them to dictionary keys spelled with
// underscores, so imageButton is read as "image_button". A new column needs its own setObject call
// in that loop, or readers of the dictionary will not see it.
struct ItemRow {
    const char* id;
    int tag;
    int matatabi;
    const char* image;
    const char* imageButton;
    const char* imageName;
    const char* imageDescription;
    const char* imageHelp;
};

// Row order becomes array order. The tags do not follow it (10003 comes first, 10000 fourth), so a
// tag gives no position. Ids have to stay distinct, because getHelpItemInfoForID stops at the
// first match.
const ItemRow kItems[] = {
    {"nekojarashi", 10003, 5, "item_nekojarashi.png", "item_gamenai_nekojarashi.png", "mongon104.png", "mongon105.png",
     "setumei_item_setaria.png"},
    {"osakana", 10005, 9, "item_sakana.png", "item_gamenai_osakana.png", "mongon108.png", "mongon109.png",
     "setumei_item_fish.png"},
    {"catfood", 10001, 5, "item_nekokan.png", "item_gamenai_catfood.png", "mongon112.png", "mongon113.png",
     "setumei_item_cannedcatfood.png"},
    {"ball", 10000, 5, "item_ball.png", "item_gamenai_ball.png", "mongon110.png", "mongon111.png",
     "setumei_item_ball.png"},
    {"nezumi", 10004, 9, "item_nezumi.png", "item_gamenai_nezumi.png", "mongon106.png", "mongon107.png",
     "setumei_item_mouse.png"},
    {"heater", 10002, 9, "item_heater.png", "item_gamenai_heater.png", "mongon114.png", "mongon115.png",
     "setumei_item_heater.png"},
};

// Columns of one cat. catroom1 and catroom2 end up as one array under "catroom", in that order.
// hangOffsetY counts only when hasHangOffset is true: the flag tells a stored offset of 0, as for
// "ekizo", from having no entry, as for "mike".
struct CatRow {
    const char* id;
    const char* name;
    const char* image;
    const char* image2;
    const char* group;
    const char* nameImage;
    const char* catroom1;
    const char* catroom2;
    bool hasHangOffset;
    float hangOffsetY;
};

// The first nine always; the rest from app version myVezuAddVersion.
const CatRow kCats[] = {
    {"mike", "みけ", "mike_s02.png", "mike-n01.png", "group17.tmx", "mongon53.png", "mike1.png", "mike2.png", false, 0},
    {"syam", "しゃむ", "syam-s01.png", "syam-n02.png", "group29.tmx", "mongon54.png", "syamu1.png", "syamu2.png", false,
     0},
    {"suco", "すこ", "suco-s01.png", "suco-n02.png", "group23.tmx", "mongon61.png", "suko1.png", "suko2.png", false, 0},
    {"mei", "めい", "mei-s01.png", "mei-n02.png", "group28.tmx", "mongon59.png", "meinkuun1.png", "meinkuun2.png",
     false, 0},
    {"tya", "ちゃ", "tya-s01.png", "tya-n02.png", "group25.tmx", "mongon55.png", "tyaneko1.png", "tyaneko2.png", false,
     0},
    {"peru", "ぺる", "peru-s01.png", "peru-n02.png", "group24.tmx", "mongon58.png", "perusya1.png", "perusya2.png",
     false, 0},
    {"kuro", "くろ", "kuro-s01.png", "kuronobi-02.png", "group26.tmx", "mongon60.png", "kuroneko1.png",
     "kuroneko2.png", false, 0},
    {"hati", "はち", "hati-s01.png", "hati-n02.png", "group27.tmx", "mongon57.png", "hachiware1.png",
     "hachiware2.png", false, 0},
    {"debu", "でぶ", "debu-s01.png", "debu-n02.png", "group30.tmx", "mongon56.png", "debuneko1.png", "debuneko2.png",
     false, 0},
    {"amesyo", "あめしょ", "amesyo-s01.png", "amesyo-n02.png", "group31.tmx", "mongon233.png", "amesyo1.png",
     "amesyo2.png", false, 0},
    {"ekizo", "えきぞー", "ekizo-s01.png", "ekizo-n02.png", "group32.tmx", "mongon231.png", "ekizo1.png", "ekizo2.png",
     true, 0},
    {"machikan", "まちかん", "machikan-s01.png", "machikan-n02.png", "group33.tmx", "mongon228.png", "machikan1.png",
     "machikan2.png", true, 0},
    {"noruue", "のるうえ", "noruue-s01.png", "noruue-n02.png", "group34.tmx", "mongon230.png", "noruue1.png",
     "noruue2.png", true, 0},
    {"ragamafin", "ラガマフィン", "ragamafin-s01.png", "ragamafin-n02.png", "group35.tmx", "mongon232.png",
     "ragamafin1.png", "ragamafin2.png", true, 0},
    {"roshianburu", "ロシアンブルー", "roshianburu-s01.png", "roshianburu-n02.png", "group36.tmx", "mongon229.png",
     "roshianburu1.png", "roshianburu2.png", true, 0},
    {"begal", "ベンガル", "begal_s01.png", "begal_n02.png", "group37.tmx", "mongon238.png", "begal1.png", "begal2.png",
     true, 0},
    {"rag", "ラグドール", "rag_s01.png", "rag_n02.png", "group38.tmx", "mongon237.png", "rag1.png", "rag2.png", true, 0},
    {"singa", "シンガ", "singa_s01.png", "singa_n02.png", "group39.tmx", "mongon239.png", "singa1.png", "singa2.png",
     true, 50},
    {"somari", "ソマリ", "somari_s01.png", "somari_n02.png", "group40.tmx", "mongon240.png", "somari1.png",
     "somari2.png", true, 0},
};
// Length of the leading part of kCats that is used whatever the app version. It works by position:
// a row put in before "debu" would push "debu" out of the first nine, so new cats belong after
// them.
constexpr size_t kBaseCatCount = 9;

// Everything is made once and kept for the process; the holders keep one reference each.
struct Tables {
    Array* items = nullptr;
    // Holds 9 or 19 cats, depending on the version check made when it was built.
    Array* cats = nullptr;
    // One of the dictionaries inside cats, retained once more for this pointer, so it is released
    // separately from the array.
    Dictionary* defaultCat = nullptr;
    // Being empty also marks that typeMove, typeTime and tutorials are still to be made, so the
    // four are filled and cleared together.
    std::vector<std::string> stageEntries;
    String* typeMove = nullptr;
    String* typeTime = nullptr;
    std::map<unsigned, std::string> tutorials;
    // Filled one stage at a time, as stages are asked for. The map holds bare pointers, so the
    // reference behind each has to be released by hand.
    std::map<unsigned, Dictionary*> stageCache;

    // Drops the references held here so that the getters can build everything anew. Dictionaries
    // handed out earlier must not be used afterwards unless the caller retained them. stageEntries
    // has to go in the same call as typeMove and typeTime: if it stayed filled, getStageInfo would
    // skip making the two strings.
    void clear()
    {
        engine::safeRelease(items);
        engine::safeRelease(cats);
        engine::safeRelease(defaultCat);
        engine::safeRelease(typeMove);
        engine::safeRelease(typeTime);
        // Has to come before stageCache.clear(), which frees the map's nodes but leaves the
        // reference counts of the dictionaries as they were.
        for (auto& entry : stageCache) entry.second->release();
        stageCache.clear();
        stageEntries.clear();
        tutorials.clear();
    }
};

// Made on the first call, so it can also be used during static initialization of another source
// file. The object is never deleted, so its members are not destroyed at process exit.
Tables& tables()
{
    static Tables* t = new Tables();
    return *t;
}

String* text(const char* s) { return String::create(s); }

// Reads a dictionary value as text; null and objects that are not a String give the empty string.
// The static is needed because a reference is returned, and a local string would be gone by then.
// A reference to a real string lasts only as long as its String object, so callers copy it or use
// it at once.
const std::string& textOf(engine::Object* o)
{
    static const std::string empty;
    auto* s = dynamic_cast<String*>(o);
    return s ? s->str() : empty;
}

}  // namespace

// Builds one dictionary per kItems row on the first call and returns the same array from then on.
// The array stays owned by the tables: a caller must not release it or change its entries, since
// getHelpItemInfoForID searches this very array.
Array* getHelpItemInfoArray()
{
    Tables& t = tables();
    if (!t.items) {
        t.items = new Array();
        for (const ItemRow& row : kItems) {
            // The lookup by id casts to this type, so an item made as a plain Dictionary would be
            // passed over.
            CCDictionaryNoCheat* item = CCDictionaryNoCheat::create();
            item->setObject(text(row.id), "id");
            item->setObject(engine::Integer::create(row.tag), "tag");
            item->setObject(engine::Integer::create(row.matatabi), "matatabi");
            item->setObject(text(row.image), "image");
            item->setObject(text(row.imageButton), "image_button");
            item->setObject(text(row.imageName), "image_name");
            item->setObject(text(row.imageDescription), "image_description");
            item->setObject(text(row.imageHelp), "image_help");
            t.items->addObject(item);
        }
    }
    return t.items;
}

// Walks the shared array to the first item with this id and returns it without handing over a
// reference. A null or unknown id gives null, unlike the cat lookup with its default, so callers
// have to test the result.
CCDictionaryNoCheat* getHelpItemInfoForID(const char* id)
{
    // Comes first because comparing a std::string with a null char pointer is undefined.
    if (!id) return nullptr;
    for (engine::Object* o : *getHelpItemInfoArray()) {
        auto* item = dynamic_cast<CCDictionaryNoCheat*>(o);
        if (!item) continue;
        auto* itemId = engine::objectForKeyAs<String>(item, "id");
        if (itemId && itemId->str() == id) return item;
    }
    return nullptr;
}

// Builds the cat list on the first call. The version check runs only then and its outcome stays
// for the life of the list, so myVezuAddVersion needs its final value before that call, which may
// also come indirectly through getVezuDictForVezuID or getDefaultVezuDict.
Array* getMyVezuInfoArray()
{
    Tables& t = tables();
    if (!t.cats) {
        t.cats = new Array();
        const bool secondSet = checkAppVersionIsEqualOrHigher(myVezuAddVersion.c_str());
        const size_t count = secondSet ? sizeof kCats / sizeof kCats[0] : kBaseCatCount;
        for (size_t i = 0; i < count; ++i) {
            const CatRow& row = kCats[i];
            Dictionary* cat = Dictionary::create();
            cat->setObject(text(row.id), "id");
            cat->setObject(text(row.name), "name");
            cat->setObject(text(row.image), "image");
            cat->setObject(text(row.image2), "image2");
            cat->setObject(text(row.group), "group");
            cat->setObject(text(row.nameImage), "name_image");
            cat->setObject(Array::create(text(row.catroom1), text(row.catroom2), nullptr), "catroom");
            // Readers must expect "catchatcher" to be absent: "singa" gets an offset of 50 and
            // "ekizo" one of 0, while "amesyo" and the first nine cats have no such key.
            if (row.hasHangOffset) {
                Dictionary* catcher = Dictionary::create();
                catcher->setObject(engine::Float::create(row.hangOffsetY), "hang_offset_y");
                cat->setObject(catcher, "catchatcher");
            }
            t.cats->addObject(cat);
        }
    }
    return t.cats;
}

// Searches the user's "vezu_data" array for the id. Entries that are not strings are skipped, and
// a missing value or one that is not an array gives false. The default cat gets no special
// treatment, so "mike" too has to be in the list.
bool isAvailableVezu(Dictionary* userDict, const char* id)
{
    if (!userDict || !id) return false;
    // Stands after the null test, so the switch does not turn a null dictionary or id into true.
    // With it on, the id is compared with nothing, and one absent from kCats passes too.
    if (debug_unlock_all_my_vezu) return true;
    auto* owned = dynamic_cast<Array*>(lookupValue(userDict, "vezu_data"));
    if (!owned) return false;
    for (engine::Object* o : *owned) {
        auto* s = dynamic_cast<String*>(o);
        if (s && s->str() == id) return true;
    }
    return false;
}

// Returns the stored choice as it stands, without asking isAvailableVezu or looking for such a
// cat. A stored id can therefore name a cat of the second set while only nine are loaded;
// getVezuDictForVezuID then supplies the default. A missing value or one that is not a string
// gives "mike".
std::string getCurrentVezuID(Dictionary* userDict)
{
    if (auto* chosen = dynamic_cast<String*>(lookupValue(userDict, "my_vezu"))) return chosen->str();
    return "mike";
}

// Looks "mike" up once and keeps the result. This function and getVezuDictForVezuID call each
// other, as the lookup comes here when it finds nothing. The calls end only because the "mike" row
// is among the first nine and so is always loaded; renaming or removing it would make the two
// recurse without end.
Dictionary* getDefaultVezuDict()
{
    Tables& t = tables();
    if (!t.defaultCat) {
        t.defaultCat = getVezuDictForVezuID("mike");
        // The lookup returns a borrowed pointer, so this reference balances the release in
        // Tables::clear().
        engine::safeRetain(t.defaultCat);
    }
    return t.defaultCat;
}

// Searches the loaded cats in table order and falls back to the default for an id it does not
// find. A caller that must tell an unknown id from "mike" has to compare the "id" of the result
// with what it asked for.
Dictionary* getVezuDictForVezuID(const char* id)
{
    // A std::string must not be built from a null pointer, so a null id is replaced before the
    // search.
    const std::string wanted = id ? id : "";
    for (engine::Object* o : *getMyVezuInfoArray()) {
        auto* cat = dynamic_cast<Dictionary*>(o);
        if (cat && textOf(cat->objectForKey("id")) == wanted) return cat;
    }
    return getDefaultVezuDict();
}

// Returns the stage's dictionary from the cache, or parses its text once. Stage 1, "2 10 stage01 5
// 7 10", becomes type "move", limit "10", niku9 "5,7,10" and tutorial "1"; the name in the third
// field is not copied. The dictionary belongs to the cache, so callers must not release it.
Dictionary* getStageInfo(unsigned stageNo)
{
    // Stage numbers come from the server too; outside the table there is no entry.
    if (stageNo < 1 || stageNo > kStageTableSize) return nullptr;
    Tables& t = tables();
    auto cached = t.stageCache.find(stageNo);
    if (cached != t.stageCache.end()) return cached->second;

    if (t.stageEntries.empty()) {
        // The adjacent literals of the table are joined into one string, so the comma ending a
        // source line is also the one between two stages, such as stage08 and stage09. A lost
        // comma would merge two entries and move the later stages down by one position.
        t.stageEntries = tavishe::string_split(kStageTable, ',');
        t.typeMove = new String("move");
        t.typeTime = new String("time");
        // The value is not always the stage number: stage 9 maps to "7", and stages 7 and 8 have
        // no entry.
        t.tutorials = {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {9, "7"}};
    }
    // The first test uses the constant kStageTableSize, this one the number of entries really
    // parsed, so the index below stays in range even if the two differ.
    if (stageNo > t.stageEntries.size()) return nullptr;

    const std::vector<std::string> fields = tavishe::string_split(t.stageEntries[stageNo - 1], ' ');
    auto* info = new Dictionary();
    // Each field is used only if present, so a short entry gives a dictionary without the later
    // keys. The two type strings are shared between stages and must not be altered through one of
    // them.
    if (fields.size() > 0) info->setObject(fields[0] == "2" ? t.typeMove : t.typeTime, "type");
    if (fields.size() > 1) {
        std::string limit = fields[1];
        // Turns the second colon of a time into a decimal point: "0:45:00" has it at index 4 and
        // becomes "0:45.00". This relies on a single minute digit. A move limit such as "10" is
        // too short to be touched.
        if (limit.size() > 4 && limit[4] == ':') limit[4] = '.';
        info->setObject(text(limit.c_str()), "limit");
    }
    if (fields.size() > 3) {
        std::string niku9 = fields[3];
        // Joins fields 3 to 5 with commas, giving "0:20:00,0:30:00,0:45:00" for stage 7. The bound
        // of 6 keeps a seventh field, the tutorial, out of the list.
        for (size_t i = 4; i < fields.size() && i < 6; ++i) niku9 += "," + fields[i];
        info->setObject(text(niku9.c_str()), "niku9");
    }
    if (fields.size() > 6) info->setObject(text(fields[6].c_str()), "tutorial");
    // Runs after a seventh field was stored under the same key, so for a stage listed in tutorials
    // the map's text is set last.
    auto tutorial = t.tutorials.find(stageNo);
    if (tutorial != t.tutorials.end()) info->setObject(text(tutorial->second.c_str()), "tutorial");

    t.stageCache[stageNo] = info;  // the cache keeps the creation reference
    return info;
}

// Takes the number as text and passes it to the numeric overload, so both share one cache and give
// the same dictionary for a stage.
Dictionary* getStageInfo(const char* stageNo)
{
    if (!stageNo) return nullptr;
    // A negative or oversized number is simply outside the table.
    const int64_t n = textIntReading(stageNo);
    // The range is tested in 64 bits, before the cast. Cut to 32 bits first, 4294967297 would turn
    // into 1 and pass as stage 1.
    if (n < 1 || n > static_cast<int64_t>(kStageTableSize)) return nullptr;
    return getStageInfo(static_cast<unsigned>(n));
}

// Turns a time text into hundredths of a second by writing the seconds and two digits of
// hundredths side by side. "1:25:00" is 1 * 60 + 25 = 85 seconds and 0 hundredths, which gives
// "8500" and so 8500. With hundredths below 100, results can be compared and subtracted like
// ordinary numbers. Null gives 0.
int charTime2Int(const char* textIn)
{
    if (!textIn) return 0;
    const std::string t = textIn;
    // Without a colon this is npos, so the next substr takes the whole text as minutes and the
    // seconds stay 0.
    const size_t colon = t.find(':');
    const int64_t minutes = textIntReading(t.substr(0, colon));
    int64_t seconds = 0;
    // Two characters at most, so in "1:25:00" the reading ends before the second separator. A
    // colon at the very end is allowed: substr may start at the string's length and then gives an
    // empty text.
    if (colon != std::string::npos) seconds = textIntReading(t.substr(colon + 1, 2));
    int64_t hundredths = 0;
    // A point goes before the colon: in "0:45.00" the last colon is the one in front of the
    // seconds, so the text after it would be "45.00" and not the hundredths. In "0:45:00" there is
    // no point, and the text after the last colon is used.
    const size_t point = t.find('.');
    if (point != std::string::npos)
        hundredths = textIntReading(t.substr(point + 1));
    else if (colon != std::string::npos)
        hundredths = textIntReading(t.substr(t.rfind(':') + 1));
    // The digits of the seconds followed by two digits of hundredths, read back as a number.
    char buf[64];
    // The width of 2 keeps the place value: 60 seconds and 5 hundredths give "6005", where plain
    // digits would give "605". Two 64-bit numbers take at most 40 characters plus the closing
    // zero, so the buffer is large enough.
    std::snprintf(buf, sizeof buf, "%lld%02lld", static_cast<long long>(minutes * 60 + seconds),
                  static_cast<long long>(hundredths));
    return truncToInt(static_cast<double>(textIntReading(buf)));
}

// Works out the paw pads, 1 to 3, and what is left of the limit. The amount used has to be in the
// stage's unit: moves, or hundredths of a second as charTime2Int gives. Stage 7 has limit 4500 and
// thresholds 2000 and 3000, so 2500 used gives 2 pads and a rest of 2000. The third threshold is
// not consulted: more than the second gives 1 pad, even past the limit.
void getMeet9NumAndZanValue(unsigned stageNo, float used, int* pawPads, float* rest)
{
    Dictionary* info = getStageInfo(stageNo);
    // Nothing is written in these cases, so callers should set both outputs beforehand. One null
    // output is enough to keep the other from being filled.
    if (!info || !pawPads || !rest) return;
    const bool isTime = textOf(info->objectForKey("type")) == "time";

    std::string thresholds = textOf(info->objectForKey("niku9"));
    thresholds = tavishe::string_replace(thresholds, " ", "");
    const std::vector<std::string> parts = tavishe::string_split(thresholds, ',');
    // A missing threshold becomes an empty text, which avoids an index past the end of parts.
    const std::string t1 = parts.size() > 0 ? parts[0] : std::string();
    const std::string t2 = parts.size() > 1 ? parts[1] : std::string();

    engine::Object* limitObject = info->objectForKey("limit");
    // Stays 0 for a move stage whose limit is neither a String nor an Integer; the rest is then 0
    // whatever was used.
    float limit = 0;
    float T1 = 0;
    float T2 = 0;
    if (isTime) {
        // The limit arrives as "0:45.00" and the thresholds as "0:20:00", so both go through
        // charTime2Int to reach one unit. The float holds them exactly: stage 499 with 2:54:00
        // gives 17400, far below 16777216, up to which whole numbers are exact.
        limit = static_cast<float>(charTime2Int(textOf(limitObject).c_str()));
        T1 = static_cast<float>(charTime2Int(t1.c_str()));
        T2 = static_cast<float>(charTime2Int(t2.c_str()));
    } else {
        if (auto* s = dynamic_cast<String*>(limitObject))
            limit = static_cast<float>(truncNonNegative(static_cast<double>(textIntReading(s->str()))));
        else if (auto* i = dynamic_cast<engine::Integer*>(limitObject))
            limit = static_cast<float>(i->getValue());
        T1 = static_cast<float>(textDecimalReading(t1));
        T2 = static_cast<float>(textDecimalReading(t2));
    }

    *pawPads = used <= T1 ? 3 : (used <= T2 ? 2 : 1);
    // An amount of 0 or less leaves the full limit, so a negative one cannot raise the rest above
    // it. In stage 1, with limit 10, 8 used leaves 2, while 12 used gives -2 here and is then
    // lifted to 0.
    float left = used > 0 ? limit - used : limit;
    *rest = left < 0 ? 0 : left;
}

namespace gametables {
// Stands outside the unnamed namespace so that other source files can link to it; tables() itself
// is visible only in this one.
void resetForTests() { tables().clear(); }
}  // namespace gametables

namespace {
// Constructed during static initialization, without a call from elsewhere. The lambda captures
// nothing and finds the tables only when it runs, so it does not depend on the order in which
// static objects are set up.
const engine::ResettableState resetBetweenTests(engine::ResettableState::kClients, [] { gametables::resetForTests(); });
}  // namespace
