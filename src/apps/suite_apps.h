// The four applications, each run to its end by one blocking call.
#pragma once

#include "framework/platform.h"
#include "framework/profile.h"

namespace korveda {

void RunBudget(Platform& platform);
void RunSchedule(Platform& platform);
void RunRegister(Platform& platform);
void RunDecision(Platform& platform);

const AppProfile& BudgetProfile();
const AppProfile& DecisionProfile();
const AppProfile& RegisterProfile();
const AppProfile& ScheduleProfile();

}  // namespace korveda
