// The workouts page: members' programs, a member's quick plans with the form that writes
// one, and the personal plan generator.
import { Activity, ClipboardList, Plus, Sparkles } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useData } from "../data/DataProvider";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { DeleteQuestion, EmptyState, PageHeader } from "../shared/components";
import { MemberChooser } from "../shared/MemberChooser";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { deleteThenReload } from "./pageLoad";
import { PlanGeneratorDialog } from "./PlanGeneratorDialog";
import { ProgramsSection } from "./ProgramsSection";
import { QuickPlanCard, QuickPlanForm } from "./QuickPlans";
import { initialPlanForm, planDeleteDescription, planToSave, resetPlanForm } from "./quickPlansLogic";
import type { WorkoutPlan } from "./types";

export function WorkoutsPage() {
  const { members, membersById } = useData();
  const [memberId, setMemberId] = useState<string | null>(null);
  const [plans, setPlans] = useState<WorkoutPlan[]>([]);
  const [formOpen, setFormOpen] = useState(false);
  const [form, setForm] = useState(initialPlanForm);
  const [generatorOpen, setGeneratorOpen] = useState(false);
  const [deletingPlan, setDeletingPlan] = useState<WorkoutPlan | null>(null);
  const [refreshKey, setRefreshKey] = useState(0);
  // The member whose plans are wanted now: an answer for an earlier choice is dropped.
  const wanted = useRef<string | null>(null);
  const selected = useRef<string | null>(null);
  selected.current = memberId;
  const reloadPlans = () => loadPlans(selected.current);

  async function loadPlans(id: string | null) {
    wanted.current = id;
    if (id === null) {
      setPlans([]);
      return;
    }
    try {
      const listed = await invokeCommand<WorkoutPlan[]>("get_workout_plans", { memberId: id });
      if (wanted.current === id) setPlans(listed);
    } catch (failure) {
      console.error("get_workout_plans", failure);
    }
  }

  useEffect(() => {
    void loadPlans(memberId);
    return () => {
      wanted.current = null;
    };
  }, [memberId]);

  async function savePlan() {
    const plan = planToSave(form, memberId);
    if (!plan) return;
    try {
      await invokeCommand("add_workout_plan", { plan });
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
      return;
    }
    toast({ title: t("تم الحفظ"), description: t("اتحفظت الخطة بنجاح") });
    setFormOpen(false);
    setForm(resetPlanForm());
    await reloadPlans();
  }

  const member = memberId ? membersById.get(memberId) ?? null : null;
  const showQuickPlans = memberId !== null || formOpen;

  return (
    <div data-testid="workouts-page">
      <PageHeader
        title={t("برامج التمارين")}
        description={t("ابني برنامج تمرين لكل عضو وتابعه")}
        icon={Activity}
        actions={
          <>
            <Button variant="outline" onClick={() => setGeneratorOpen(true)}>
              <Sparkles />
              {t("مولّد البرامج الشخصية")}
            </Button>
            <MemberChooser
              members={members}
              value={memberId}
              onChange={(chosen) => setMemberId(chosen?.id ?? null)}
              placeholder={t("اختار عضو...")}
              noneLabel={t("كل الأعضاء")}
              aria-label={t("اختار عضو...")}
              data-testid="workouts-member"
              className="w-56"
            />
            <Button disabled={memberId === null} onClick={() => setFormOpen(true)}>
              <Plus />
              {t("خطة تمرين جديدة")}
            </Button>
          </>
        }
      />

      <ProgramsSection members={members} memberId={memberId} refreshKey={refreshKey} />

      {showQuickPlans ? (
        <section className="mt-6" data-testid="quick-plans">
          <h2 className="section-title mb-3">
            <ClipboardList className="h-4 w-4 text-primary" />
            {t("خطط سريعة")}
          </h2>
          {formOpen ? (
            <QuickPlanForm form={form} onChange={setForm} onSave={() => void savePlan()} onCancel={() => setFormOpen(false)} />
          ) : null}
          {plans.length > 0 ? (
            <div className="grid gap-4 lg:grid-cols-2">
              {plans.map((plan) => (
                <QuickPlanCard
                  key={plan.id}
                  plan={plan}
                  onDelete={() => setDeletingPlan(plan)}
                />
              ))}
            </div>
          ) : memberId !== null && !formOpen ? (
            <EmptyState
              icon={ClipboardList}
              title={t("لسه مفيش خطط للعضو ده")}
              description={t("ابدأ بأول خطة تمرين تساعد العضو يوصل لهدفه")}
            />
          ) : null}
        </section>
      ) : null}

      {generatorOpen ? (
        <PlanGeneratorDialog
          member={member}
          onClose={() => setGeneratorOpen(false)}
          onSaved={() => setRefreshKey((count) => count + 1)}
        />
      ) : null}
      <DeleteQuestion
        record={deletingPlan}
        onClose={() => setDeletingPlan(null)}
        title={(plan) => t("حذف الخطة «{name}»؟", { name: plan.name })}
        description={planDeleteDescription}
        onConfirm={(plan) => deleteThenReload("delete_workout_plan", plan.id, reloadPlans)}
      />
    </div>
  );
}
