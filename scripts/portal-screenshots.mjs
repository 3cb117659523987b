// Draws each portal page, light and dark, 1280 and 390 px wide, from a
// private server filled the way a user fills it.
// Usage: node scripts/portal-screenshots.mjs <lumivale-server> <scripted-model.json> <out dir>
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { openBrowser } from '../tests/portal/lib/browser.mjs';
import { api, completion, createAccount, createSession, password, startSession }
  from '../tests/portal/lib/portal.mjs';
import { startServer } from '../tests/portal/lib/server.mjs';

const [binary, fixture, out] = process.argv.slice(2);
mkdirSync(out, { recursive: true });
const server = await startServer(binary, fixture);
const browser = await openBrowser();
const { page } = browser;
const base = server.url;
const email = 'jane.doe@example.org';

try {
  await createAccount(page, base, email);
  for (const [name, text] of [
    ['jane-doe-cv.txt', 'Jane Doe — Staff Backend Engineer, Berlin\n\nExperience\n- Acme (2019–2026): led the checkout '
      + 'platform; cut p99 latency from 2.1 s to 240 ms.\n- Initech (2015–2019): built the Kafka event pipeline.\n\n'
      + 'Skills: C++, Go, PostgreSQL, Kafka, Kubernetes'],
  ]) {
    await page.goto(`${base}/dashboard/resumes`);
    await page.getByLabel('Title').fill('Jane Doe – CV 2026');
    await page.getByLabel('File', { exact: true }).setInputFiles({ name, mimeType: 'text/plain', buffer: Buffer.from(text) });
    await page.getByRole('button', { name: 'Upload' }).click();
    await page.waitForURL(/uploaded=/);
  }
  const resumePage = page.url();
  await page.goto(`${base}/dashboard/documents`);
  await page.getByLabel('Title').fill('STAR stories');
  await page.getByLabel('Category').fill('prep');
  await page.getByLabel('File', { exact: true }).setInputFiles({ name: 'stories.md', mimeType: 'text/markdown',
    buffer: Buffer.from('- The checkout outage at Acme\n- The Kafka migration at Initech') });
  await page.getByRole('button', { name: 'Upload' }).click();
  await page.waitForURL(/uploaded=/);

  await createSession(page, base, { company: 'Acme', role: 'Backend Engineer',
    description: 'Own the checkout service: latency, reliability and the on-call rota.' });
  await createSession(page, base, { company: 'Globex', role: 'Staff Engineer',
    description: 'Lead the platform team through the move to event sourcing.' });
  const link = await startSession(page, 'Acme – Backend Engineer');
  const token = link.searchParams.get('token');
  const id = link.searchParams.get('session_id');
  // Stories: two told in practice and scored, one written by hand.
  for (const [question, answer] of [
    ['Tell me about a time you fixed a performance problem.',
      'At Acme our checkout timed out at peak. I measured p99 per endpoint, added a read-through cache and '
      + 'moved writes to a queue; p99 fell from 2.1 s to 240 ms and we lost no orders.'],
    ['Tell me about a migration you led.',
      'At Initech I moved billing from the monolith onto a ledger service with dual writes and nightly '
      + 'reconciliation, and cut over without losing a charge.'],
  ])
    await api(base, 'POST', '/api/mock-interview/evaluate-response', token,
      { job_title: 'Backend Engineer', question_text: question, candidate_response: answer });
  const { json: written } = await api(base, 'POST', '/api/stories', token, { title: 'On-call rota',
    answer: 'Pages woke the team every night. I deleted noisy alerts and wrote runbooks: pages fell from 40 a '
      + 'week to 5.' });
  await api(base, 'PATCH', `/api/stories/${written.id}`, token, { use_in_live: false });
  const { json: stories } = await api(base, 'GET', '/api/stories', token);
  const checkout = stories.stories.find((s) => s.answer.includes('checkout'));
  const told = completion();
  told.ai_suggestions[0].stories = [{ id: checkout.id, title: 'Checkout latency at peak' }];
  await api(base, 'PATCH', `/api/stories/${checkout.id}`, token, { title: 'Checkout latency at peak' });
  await api(base, 'PATCH', `/api/sessions/${id}`, token, told);
  await api(base, 'POST', `/api/sessions/${id}/ai`, token, { action: 'generate_notes' });
  for (let i = 0; i < 40; ++i) {
    const { json } = await api(base, 'GET', `/api/sessions/${id}`, token);
    if (json.session.notes_status === 'ready')
      break;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }

  const pages = [
    ['sign-in', `${base}/auth/desktop-auth`],
    ['dashboard', `${base}/dashboard`],
    ['session-review', `${base}/dashboard/sessions/${id}`],
    ['resumes', resumePage],
    ['documents', `${base}/dashboard/documents`],
    ['stories', `${base}/dashboard/stories`],
    ['account', `${base}/dashboard/account`],
  ];
  for (const scheme of ['dark', 'light']) {
    await page.emulateMedia({ colorScheme: scheme });
    for (const width of [1280, 390]) {
      await page.setViewportSize({ width, height: width > 600 ? 800 : 844 });
      for (const [name, url] of pages) {
        await page.goto(url);
        await page.screenshot({ path: join(out, `${name}-${scheme}-${width}.png`), fullPage: true });
      }
      // After a desktop sign-in the page hands over to the app; drawn in a tab of its own.
      const tab = await browser.context.newPage();
      await tab.emulateMedia({ colorScheme: scheme });
      await tab.setViewportSize({ width, height: width > 600 ? 800 : 844 });
      await tab.goto(`${base}/auth/desktop-auth`);
      await tab.getByLabel('E-mail').fill(email);
      await tab.getByLabel('Password').fill(password);
      await tab.getByRole('button', { name: 'Continue' }).click();
      await tab.locator('#open-app').waitFor();
      await tab.screenshot({ path: join(out, `signed-in-${scheme}-${width}.png`), fullPage: true });
      await tab.close();
    }
  }
} finally {
  await browser.close();
  await server.stop();
}
